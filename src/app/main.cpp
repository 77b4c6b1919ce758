#include "lib/run.h"

int main() { veltrano::run(); }
