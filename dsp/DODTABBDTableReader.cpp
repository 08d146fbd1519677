/*
 * Serves the detector's current surface from a compiled-in image. It answers only to its own table
 * name; for any other name it loads nothing and reports a length of 0.
 */
#include "DODTABBDTableReader.h"

#include "TableImages.h"

bool DODTABBDTableReader::readTableFile (juce::String name, float* dest)
{
    if (name != ownTableName)
        return false;

    return loadImage (LumidorRM4812Tables::TABBDOutput_dat, (size_t) LumidorRM4812Tables::TABBDOutput_datSize, name, dest);
}

int DODTABBDTableReader::getTableLength()
{
    if (getTableName() != ownTableName)
        return 0;

    return NL1TableStorage::imageCount (LumidorRM4812Tables::TABBDOutput_dat, (size_t) LumidorRM4812Tables::TABBDOutput_datSize);
}
