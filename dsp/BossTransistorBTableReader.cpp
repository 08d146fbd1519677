/*
 * Loads the detector's TransistorB table from an embedded image; reading and length answer only
 * for this reader's own table name, giving false or 0 otherwise.
 */
#include "BossTransistorBTableReader.h"

#include "TableImages.h"

bool BossTransistorBTableReader::readTableFile (juce::String name, float* dest)
{
    if (name != ownTableName)
        return false;

    return loadImage (LumidorRM4812Tables::TransistorBOutput_dat, (size_t) LumidorRM4812Tables::TransistorBOutput_datSize, name, dest);
}

int BossTransistorBTableReader::getTableLength()
{
    if (getTableName() != ownTableName)
        return 0;

    return NL1TableStorage::imageCount (LumidorRM4812Tables::TransistorBOutput_dat, (size_t) LumidorRM4812Tables::TransistorBOutput_datSize);
}
