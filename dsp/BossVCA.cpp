#include "BossVCA.h"

#include <cmath>
#include <vector>

namespace
{
const std::vector<double>& sharedTanhTable()
{
    // Built on first use (thread-safe static initialisation), never on the
    // audio thread: the first BossVCA is constructed with its model.
    static const std::vector<double> values = []
    {
        std::vector<double> v ((size_t) BossVCA::tableSize, 0.0);
        double x = -32.0;

        for (auto& entry : v)
        {
            entry = std::tanh (x);
            x += 0.0009765625; // exact: every sum is a multiple of 2^-10 well inside double range
        }

        return v;
    }();

    return values;
}
} // namespace

BossVCA::BossVCA()
    : table (sharedTanhTable().data())
{
}

BossVCA::~BossVCA()
{
    table = nullptr;
}
