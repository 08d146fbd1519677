#include "NL1TableReader.h"

NL1TableReader::NL1TableReader()
    : NL1TableReaderBase (1)
{
    reset();
}
