#pragma once

#include "NL1TableReaderB.h"

/** Detector current (A) against the two halves of a full-wave drive voltage (-9 to 9 V each). */
class DODTABBDTableReader : public NL1TableReaderB
{
public:
    DODTABBDTableReader() = default;

    bool readTableFile (juce::String name, float* dest) override;
    int getTableLength() override;

    static constexpr const char* ownTableName = "TABBD";
};
