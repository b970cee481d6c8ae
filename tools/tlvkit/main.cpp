#include <iostream>

#include "tools/tlvkit/commands/tlvkit.h"
#include "tools/tlvkit/terminal.h"

int main(int argc, char** argv) {
    tlvkit::prepareTerminal();
    return tlvkit::runTlvkit(tlvkit::commandLineArguments(argc, argv), std::cout, std::cerr);
}
