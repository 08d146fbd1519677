#pragma once

#include "HostFixture.h"
#include "RawLv2Host.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <dlfcn.h>

/** The built VST3 module as a host without the framework loads it: opened,
    entered and its factory taken by open(), and given back in the reverse
    order by close() or with the object. Instances made from the factory are
    released first, by the test. */
class RawVst3Module
{
public:
    RawVst3Module() = default;
    ~RawVst3Module() { close(); }

    RawVst3Module (const RawVst3Module&) = delete;
    RawVst3Module& operator= (const RawVst3Module&) = delete;

    /** Fails the test (ASSERT) where the module does not load; call it
        inside ASSERT_NO_FATAL_FAILURE. */
    void open()
    {
        using namespace Steinberg;

        const auto library = libraryIn (HostFixture::bundleFromEnvironment ("RM4812_VST3", RM4812_VST3_BUNDLE));
        handle = ::dlopen (library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << ::dlerror();
        const auto moduleEntry = reinterpret_cast<bool (*) (void*)> (::dlsym (handle, "ModuleEntry"));
        moduleExit = reinterpret_cast<bool (*)()> (::dlsym (handle, "ModuleExit"));
        const auto getFactory = reinterpret_cast<IPluginFactory*(PLUGIN_API*) ()> (::dlsym (handle, "GetPluginFactory"));
        ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
        ASSERT_TRUE (moduleEntry (handle));
        entered = true;

        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void close()
    {
        if (factory != nullptr)
            factory->release();
        factory = nullptr;

        if (entered)
            moduleExit();
        entered = false;

        if (handle != nullptr)
            ::dlclose (handle);
        handle = nullptr;
    }

    Steinberg::IPluginFactory* factory = nullptr;

private:
    void* handle = nullptr;
    bool (*moduleExit)() = nullptr;
    bool entered = false;
};
