#include "TableGenerator.h"

#include <iostream>

// Writes the compiled-in nonlinear table images: tablegen <outdir>
int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: tablegen <outdir>\n";
        return 2;
    }

    std::string error;

    if (! tablegen::writeAllTables (argv[1], error))
    {
        std::cerr << "tablegen: " << error << "\n";
        return 1;
    }

    return 0;
}
