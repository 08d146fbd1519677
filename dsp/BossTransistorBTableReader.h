#pragma once

#include "NL1TableReader.h"

/** Collector voltage of the detector's transistor stage against its base voltage (-9 to 9 V). */
class BossTransistorBTableReader : public NL1TableReader
{
public:
    BossTransistorBTableReader() = default;

    bool readTableFile (juce::String name, float* dest) override;
    int getTableLength() override;

    static constexpr const char* ownTableName = "TransistorB";
};
