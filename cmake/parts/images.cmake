# The window's pictures, compiled in as three byte-array sets named after the
# files (background_png, background_pngSize, ...). tools/imagegen draws them.
set(RM4812_IMAGE_DIR "${CMAKE_CURRENT_SOURCE_DIR}/resources/images")

function(rm4812_add_image_set target namespace folder)
    file(GLOB images CONFIGURE_DEPENDS "${RM4812_IMAGE_DIR}/${folder}/*.png")
    list(SORT images)
    juce_add_binary_data(${target}
        HEADER_NAME "${namespace}.h"
        NAMESPACE ${namespace}
        SOURCES ${images})
    # The framework's rule only watches the list of names; a redrawn picture
    # must rebuild the byte arrays too.
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode/BinaryData1.cpp"
        APPEND DEPENDS ${images})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(LumidorRM4812 PUBLIC ${target})
endfunction()

rm4812_add_image_set(LumidorRM4812BinImgData LumidorRM4812BinImg main)
rm4812_add_image_set(LumidorRM4812UpperPanelBinImgData LumidorRM4812UpperPanelBinImg upper)
rm4812_add_image_set(LumidorDialogBoxBinImgData LumidorDialogBoxBinImg dialog)
