#pragma once

#include "HostFixture.h"

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

// What a host written in C needs to call a built LV2 bundle directly: its
// library, a URID map and a state store. The framework's hosting classes hide
// the statuses that calls return and the features and options they pass.

/** The plug-in library inside a built bundle. */
inline juce::File libraryIn (const juce::File& bundle)
{
    const auto found = bundle.findChildFiles (juce::File::findFiles, true, "*.so");
    return found.isEmpty() ? juce::File() : found.getFirst();
}

/** A URID map that does not allocate, so that the plug-in's calls to it work
    while allocations fail. */
struct UridMap
{
    static constexpr int maxUris = 512;
    static constexpr size_t maxLength = 200;

    static LV2_URID map (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& self = *static_cast<UridMap*> (handle);
        for (int i = 0; i < self.count; ++i)
            if (std::strcmp (self.uris[i], uri) == 0)
                return (LV2_URID) i + 1;
        if (self.count == maxUris || std::strlen (uri) >= maxLength)
            return 0;
        std::strcpy (self.uris[self.count], uri);
        return (LV2_URID) ++self.count;
    }

    const char* uriOf (LV2_URID urid) const { return urid >= 1 && (int) urid <= count ? uris[urid - 1] : ""; }

    char uris[maxUris][maxLength]{};
    int count = 0;
    LV2_URID_Map feature{this, map};
};

/** The plug-in's saved state properties, kept without allocating when read. */
struct Lv2StateStore
{
    struct Property
    {
        LV2_URID key, type;
        std::string value;
    };
    std::vector<Property> properties;

    static LV2_State_Status store (LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t)
    {
        static_cast<Lv2StateStore*> (handle)->properties.push_back ({key, type, std::string (static_cast<const char*> (value), size)});
        return LV2_STATE_SUCCESS;
    }

    static const void* retrieve (LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        for (const auto& property : static_cast<Lv2StateStore*> (handle)->properties)
        {
            if (property.key == key)
            {
                *size = property.value.size();
                *type = property.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return property.value.data();
            }
        }
        return nullptr;
    }
};

/** The built LV2 library, opened as a host opens it. */
struct Lv2Library
{
    Lv2Library()
    {
        const auto library = libraryIn (HostFixture::bundleFromEnvironment ("RM4812_LV2", RM4812_LV2_BUNDLE));
        bundlePath = library.getParentDirectory().getFullPathName() + "/";
        handle = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);

        if (handle == nullptr)
            return;

        if (auto getDescriptor = reinterpret_cast<LV2_Descriptor_Function> (::dlsym (handle, "lv2_descriptor")))
            descriptor = getDescriptor (0);
    }

    ~Lv2Library()
    {
        if (handle != nullptr)
            ::dlclose (handle);
    }

    Lv2Library (const Lv2Library&) = delete;
    Lv2Library& operator= (const Lv2Library&) = delete;

    /** The text of one of the bundle's description files ("dsp.ttl", ...). */
    juce::String description (const char* fileName) const { return juce::File (bundlePath).getChildFile (fileName).loadFileAsString(); }

    /** The index of the port with this symbol in the plug-in's description, or -1. */
    int portIndex (const juce::String& symbol) const
    {
        const auto ttl = description ("dsp.ttl");
        const int at = ttl.indexOf ("lv2:symbol \"" + symbol + "\"");
        if (at < 0)
            return -1;
        const int portStart = ttl.substring (0, at).lastIndexOf ("[");
        const int portEnd = ttl.indexOf (at, "]");
        const auto port = ttl.substring (portStart, portEnd);
        return port.fromFirstOccurrenceOf ("lv2:index ", false, false).getIntValue();
    }

    void* handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    juce::String bundlePath;
};
