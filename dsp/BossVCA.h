#pragma once

/** The VCA's transconductance stage: a differential input pair whose output
    current is the control current times tanh of the scaled input difference.
    The tanh is read from a 65537-entry table over -32..+32 (steps of 1/1024)
    with linear interpolation; arguments beyond the table take its end values.
    The table is built once per process, on the thread that constructs the
    first BossVCA, and shared read-only by every instance. */
class BossVCA
{
public:
    static constexpr int tableSize = 65537;

    BossVCA();
    ~BossVCA();

    BossVCA (const BossVCA&) = delete;
    BossVCA& operator= (const BossVCA&) = delete;

    /** Output current for the two inputs and a control current, negated:
        -(tanh (20 (unfiltered - filtered)) * control). */
    double process (double filtered, double unfiltered, double control) const noexcept
    {
        const double x = ((unfiltered - filtered) * 20.0 + 32.0) * 1024.0;
        double t;

        if (x >= (double) (tableSize - 1))
        {
            t = table[tableSize - 1];
        }
        else if (x >= 0.0)
        {
            // Truncation is the floor here, with no library call.
            const int i = (int) x;
            const double frac = x - (double) i;
            t = (1.0 - frac) * table[i] + frac * table[i + 1];
        }
        else
        {
            // Below the table, and a non-number, which must not reach the index.
            t = table[0];
        }

        return -(t * control);
    }

    /** Entry k is tanh (-32 + k / 1024). */
    const double* getTable() const noexcept { return table; }

private:
    const double* table = nullptr;
};
