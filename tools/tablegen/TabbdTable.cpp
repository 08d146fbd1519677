#include "TabbdTable.h"

#include "TableImageWriter.h"

#include <algorithm>
#include <cmath>

namespace tablegen
{
// Provisional surface: the small-signal diode law of both halves, cut off at
// the saturation current. To be replaced by the full model.
std::vector<float> computeTabbdTable()
{
    std::vector<float> values ((size_t) tabbdPoints * tabbdPoints);

    for (int i = 0; i < tabbdPoints; ++i)
    {
        const double a = gridInput (i, tabbdPoints, -9.0, 9.0);

        for (int j = 0; j < tabbdPoints; ++j)
        {
            const double b = gridInput (j, tabbdPoints, -9.0, 9.0);
            const double ea = std::exp (std::min (40.0 * a, 50.0));
            const double eb = std::exp (std::min (40.0 * b, 50.0));
            const double current = 9.10924388e-15 + 5.42e-14 * (ea + eb);
            values[(size_t) i * tabbdPoints + (size_t) j] = (float) std::min (current, 0.00163378497);
        }
    }

    return values;
}
} // namespace tablegen
