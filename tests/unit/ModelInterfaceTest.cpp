/*
 * Checks the model interface shared by the three compressor models: names, one input and one
 * output, 120 bpm, 44.1 kHz, no expected frame, and five named parameters with common defaults,
 * where bad indices read as empty and write nothing. It also checks that ModuleBase::reset clears
 * buffers before coefficients, that DspBase reports a null name as an empty string, and that
 * processBlock dispatches on the number of inputs in use.
 */
#include "dsp/BossCompressor.h"
#include "dsp/DODCompressor.h"
#include "dsp/ModuleBase.h"
#include "dsp/OS2Compressor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// A model name, a factory that makes a fresh instance per use, and the parameter names in index
// order; the Boss model has Release and Sustain where the others have Comp and Release.
struct ModelCase
{
    const char* className;
    std::function<std::unique_ptr<ModuleModel>()> make;
    std::vector<std::string> names;
};

std::vector<ModelCase> modelCases()
{
    return {
        {"BossCompressor", []
         { return std::make_unique<BossCompressor>(); },
         {"Bypass", "LinkOn", "Release", "Sustain", "Level"}},
        {"OS2Compressor", []
         { return std::make_unique<OS2Compressor>(); },
         {"Bypass", "LinkOn", "Comp", "Release", "Level"}},
        {"DODCompressor", []
         { return std::make_unique<DODCompressor>(); },
         {"Bypass", "LinkOn", "Comp", "Release", "Level"}},
    };
}

// Records the order in which the reset levels run.
struct RecordingElement : public ModuleBase
{
    // Letters appended in call order: B for resetBuffer, C for resetCoeffs.
    std::string calls;
    void resetBuffer() override { calls += "B"; }
    void resetCoeffs() override { calls += "C"; }
    void process (double&) override {}
    void process (double&, double&) override {}
};

struct NamelessElement : public DspBase
{
    NamelessElement() { name = nullptr; }
};
} // namespace

TEST (ModelInterface, FreshModelsReportTheirIdentityAndDefaults)
{
    const float defaults[] = {1.0f, 0.0f, 0.2f, 0.2f, 0.5f};

    for (auto& c : modelCases())
    {
        SCOPED_TRACE (c.className);
        auto model = c.make();

        EXPECT_STREQ (model->getName(), c.className);
        EXPECT_EQ (model->getInputsUsed(), 1);
        EXPECT_EQ (model->getOutputsUsed(), 1);
        EXPECT_EQ (model->getBpm(), 120.0f);
        EXPECT_EQ (model->getSampleRate(), 44100.0f);
        EXPECT_EQ (model->getExpectedSampleFrame(), 0);
        EXPECT_FALSE (model->isContainer());
        EXPECT_EQ (model->getParameterNum(), 5);
        ASSERT_NE (model->getAllParameters(), nullptr);

        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (model->getParameterName (i), c.names[(size_t) i]);
            EXPECT_EQ (model->getDefaultParameter (i), defaults[i]);
            EXPECT_EQ (model->getParameter (i), defaults[i]);
        }

        for (int bad : {-1, 5, 1000})
        {
            EXPECT_STREQ (model->getParameterName (bad), "");
            EXPECT_EQ (model->getDefaultParameter (bad), 0.0f);
            model->setParameter (bad, 0.9f); // ignored, must not write out of range
        }

        // The value reads back at once, with no calculation step in between.
        model->setParameter (4, 0.75f);
        EXPECT_EQ (model->getParameter (4), 0.75f);
    }
}

TEST (ModelInterface, ResetClearsBuffersBeforeCoefficients)
{
    RecordingElement element;
    element.reset();
    EXPECT_EQ (element.calls, "BC");
    EXPECT_STREQ (element.getName(), "ModuleBase");

    NamelessElement nameless;
    EXPECT_STREQ (nameless.getName(), "");
}

TEST (ModelInterface, ProcessBlockFollowsTheInputCount)
{
    // A model that adds one to every sample, so that processing is visible.
    struct AddOne : public BossCompressor
    {
        void process (float* buffer, int n) override
        {
            for (int i = 0; i < n; ++i)
                buffer[i] += 1.0f;
        }
        void process (float* l, float* r, int n) override
        {
            process (l, n);
            for (int i = 0; i < n; ++i)
                r[i] += 2.0f;
        }
    };

    AddOne model;
    float in[4] = {0, 1, 2, 3};
    float out[4] = {9, 9, 9, 9};

    // in, which held {0, 1, 2, 3}, becomes {1, 2, 3, 4} and is copied into out, overwriting the
    // 9s.
    model.processBlock (in, out, 4); // mono: process, then copy
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (in[i], (float) i + 1.0f);
        EXPECT_EQ (out[i], in[i]);
    }

    model.setInputsUsed (2); // stereo: both in place
    // Left is in and right is out: in becomes i + 2, and out, which held i + 1, gets +2 and
    // becomes i + 3.
    model.processBlock (in, out, 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (in[i], (float) i + 2.0f);
        EXPECT_EQ (out[i], (float) i + 3.0f);
    }

    for (int count : {0, 3, -1}) // anything else: untouched
    {
        model.setInputsUsed (count);
        model.processBlock (in, out, 4);
        // The values from the stereo call remain: in[0] is still 2 and out[0] is still 3.
        EXPECT_EQ (in[0], 2.0f);
        EXPECT_EQ (out[0], 3.0f);
    }
}
