// tess-rc: see tool.cpp and rc.h.
#include "rc.h"

int main(int argc, char** argv) { return tessrc::Main(argc, argv); }
