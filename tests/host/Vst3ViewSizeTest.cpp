#include "HostFixture.h"
#include "RawLv2Host.h"
#include "RawVst3Module.h"

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <dlfcn.h>

#include <cstring>
#include <vector>

// The built VST3's view called as a Linux host calls it: the size the view
// reports is the size of what it draws, the editor's, before and after it is
// attached, and a host that lays the view out in a larger area (its window is
// wider than the editor because of its own tool bar) does not stretch it: the
// editor cannot be resized, and whatever the view draws beyond the editor's
// picture is a black strip.

namespace
{
using namespace Steinberg;

/** The editor's size: its background picture. */
constexpr int editorWidth = 325;
constexpr int editorHeight = 454;

/** The host's side of a view: its frame, with the run loop a Linux host
    hands to the plug-in through it, and the sizes the view asked for. */
class HostFrame : public IPlugFrame,
                  public Linux::IRunLoop
{
public:
    tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
    {
        if (newSize == nullptr)
            return kInvalidArgument;

        requested.push_back (*newSize);
        return view->onSize (newSize);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler*, Linux::FileDescriptor) override { return kResultOk; }
    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler*) override { return kResultOk; }
    tresult PLUGIN_API registerTimer (Linux::ITimerHandler*, Linux::TimerInterval) override { return kResultOk; }
    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler*) override { return kResultOk; }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*> (this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*> (this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::vector<ViewRect> requested;
};

std::pair<int, int> sizeOf (const ViewRect& r)
{
    return {r.right - r.left, r.bottom - r.top};
}

std::pair<int, int> reportedSize (IPlugView& view)
{
    ViewRect r{};
    if (view.getSize (&r) != kResultOk)
        return {-1, -1};
    return sizeOf (r);
}
} // namespace

TEST (Vst3View, ReportsTheEditorsSizeAndKeepsItInALargerHostArea)
{
    if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        GTEST_SKIP() << "needs a display";

    RawVst3Module module;
    ASSERT_NO_FATAL_FAILURE (module.open());
    auto* factory = module.factory;
    Vst::IComponent* component = nullptr;
    for (int32 i = 0; i < factory->countClasses(); ++i)
    {
        PClassInfo info{};
        if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
        {
            ASSERT_EQ (factory->createInstance (info.cid, Vst::IComponent::iid, (void**) &component), kResultOk);
        }
    }
    ASSERT_NE (component, nullptr);
    ASSERT_EQ (component->initialize (nullptr), kResultOk);

    TUID controllerId{};
    ASSERT_EQ (component->getControllerClassId (controllerId), kResultOk);
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerId, Vst::IEditController::iid, (void**) &controller), kResultOk);
    ASSERT_EQ (controller->initialize (nullptr), kResultOk);

    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    ASSERT_EQ (component->queryInterface (Vst::IConnectionPoint::iid, (void**) &componentPoint), kResultOk);
    ASSERT_EQ (controller->queryInterface (Vst::IConnectionPoint::iid, (void**) &controllerPoint), kResultOk);
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    IPlugView* view = controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->canResize(), kResultFalse);

    const std::pair<int, int> editorSize{editorWidth, editorHeight};
    EXPECT_EQ (reportedSize (*view), editorSize) << "before attached";

    // The host's window that the view goes into.
    juce::Component hostWindow;
    hostWindow.setSize (editorWidth + 200, editorHeight + 100);
    hostWindow.addToDesktop (0);
    hostWindow.setVisible (true);

    HostFrame frame;
    ASSERT_EQ (view->setFrame (&frame), kResultOk);
    ASSERT_EQ (view->attached (hostWindow.getWindowHandle(), kPlatformTypeX11EmbedWindowID), kResultOk);
    EXPECT_EQ (reportedSize (*view), editorSize) << "attached";
    for (const auto& r : frame.requested)
        EXPECT_EQ (sizeOf (r), editorSize) << "the view asked the host for another size";

    // The host lays the view out in the area its window gives it.
    struct Case
    {
        const char* what;
        ViewRect area;
    };
    const Case cases[] = {
        {"wider (the host's tool bar)", {0, 0, editorWidth + 67, editorHeight}},
        {"wider and taller", {0, 0, editorWidth + 200, editorHeight + 100}},
        {"the editor's own size", {0, 0, editorWidth, editorHeight}},
    };
    for (const auto& c : cases)
    {
        auto area = c.area;
        auto checked = c.area;
        EXPECT_EQ (view->checkSizeConstraint (&checked), kResultTrue) << c.what;
        EXPECT_EQ (sizeOf (checked), editorSize) << c.what << ": the size the view can take";
        EXPECT_EQ (view->onSize (&area), kResultTrue) << c.what;
        EXPECT_EQ (reportedSize (*view), editorSize) << c.what << ": the view was stretched";
    }

    EXPECT_EQ (view->removed(), kResultOk);
    view->setFrame (nullptr);
    view->release();
    hostWindow.removeFromDesktop();

    componentPoint->disconnect (controllerPoint);
    controllerPoint->disconnect (componentPoint);
    componentPoint->release();
    controllerPoint->release();
    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    module.close();
}
