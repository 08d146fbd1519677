#include "NL1TableReaderB.h"

NL1TableReaderB::NL1TableReaderB()
    : NL1TableReaderBase (2)
{
    reset();
}
