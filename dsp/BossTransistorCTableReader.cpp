/*
 * Loads the detector's TransistorC table from an embedded image; reading and length answer only
 * for this reader's own table name, giving false or 0 otherwise.
 */
#include "BossTransistorCTableReader.h"

#include "TableImages.h"

bool BossTransistorCTableReader::readTableFile (juce::String name, float* dest)
{
    if (name != ownTableName)
        return false;

    return loadImage (LumidorRM4812Tables::TransistorCOutput_dat, (size_t) LumidorRM4812Tables::TransistorCOutput_datSize, name, dest);
}

int BossTransistorCTableReader::getTableLength()
{
    if (getTableName() != ownTableName)
        return 0;

    return NL1TableStorage::imageCount (LumidorRM4812Tables::TransistorCOutput_dat, (size_t) LumidorRM4812Tables::TransistorCOutput_datSize);
}
