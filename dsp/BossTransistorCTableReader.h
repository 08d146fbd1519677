#pragma once

#include "NL1TableReader.h"

/** Emitter voltage of the detector's transistor stage against its base voltage (-9 to 9 V). */
class BossTransistorCTableReader : public NL1TableReader
{
public:
    BossTransistorCTableReader() = default;

    bool readTableFile (juce::String name, float* dest) override;
    int getTableLength() override;

    static constexpr const char* ownTableName = "TransistorC";
};
