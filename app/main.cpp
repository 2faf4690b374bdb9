/*
 * Hands the command line to runQuorvel, whose result becomes the exit status.
 */
#include "app/demo_app.h"

int main(int argc, char** argv) { return runQuorvel(argc, argv); }
