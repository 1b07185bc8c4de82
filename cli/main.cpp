// qenads-cli: the scan for named streams from a terminal. See `qenads-cli --help`.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/DumpCommand.h"
#include "cli/ExtractCommand.h"
#include "cli/ScanCommand.h"
#include "platform/Console.h"
#include "platform/Translation.h"

int main(int argc, char** argv)
{
    std::ios::sync_with_stdio(false);
    platform::prepareConsole();
    platform::useUserLanguage();
    const cli::ParseResult parsed = cli::parseCommandLine(platform::commandLineArguments(argc, argv));
    if (!parsed.error.empty()) {
        std::cerr << "qenads-cli: " << parsed.error << '\n'
                  << platform::translated("Hilfe: qenads-cli --help") << '\n';
        return 2;
    }
    try {
        switch (parsed.options.command) {
            case cli::Command::Help:
                std::cout << cli::helpText();
                return 0;
            case cli::Command::Dump:
                return cli::runDump(parsed.options, std::cout, std::cerr);
            case cli::Command::Extract:
                return cli::runExtract(parsed.options, std::cout, std::cerr);
            case cli::Command::Scan:
                return cli::runScan(parsed.options, std::cout, std::cerr, platform::stderrIsTerminal());
        }
    } catch (const std::exception& e) {
        std::cerr << "qenads-cli: " << platform::formatted("Fehler: %1", {e.what()}) << '\n';
    }
    return 2;
}
