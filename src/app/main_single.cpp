/*
 * Entry point of the single-model utility, running the shared program with that edition.
 */
#include "Editions.h"
#include "Program.h"

int main(int argc, char **argv)
{
    return RunProgram(SingleModelEdition(), argc, argv);
}
