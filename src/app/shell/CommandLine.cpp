/*
 * Decides, before the program starts, whether the command line is answered on its own: help,
 * version or a usage error. `answer` registers -h/--help, -v/--version and Qt's own options,
 * parses the arguments, prints to stdout or stderr and returns the exit code, or nothing when the
 * program should go on.
 */
#include "app/shell/CommandLine.hpp"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <array>
#include <cstdio>
#include <utility>

namespace quorvel {

namespace {

// What QGuiApplication and QApplication take from the command line, and whether each takes a value.
constexpr std::array<std::pair<const char*, bool>, 17> qtOptions{{
    {"platform", true},
    {"platformpluginpath", true},
    {"platformtheme", true},
    {"plugin", true},
    {"qmljsdebugger", true},
    {"qwindowgeometry", true},
    {"qwindowicon", true},
    {"qwindowtitle", true},
    {"reverse", false},
    {"session", true},
    {"display", true},
    {"geometry", true},
    {"style", true},
    {"stylesheet", true},
    {"widgetcount", false},
    {"nograb", false},
    {"dograb", false},
}};

// Converts to the locale's 8-bit encoding and writes without adding a newline; callers append
// their own.
void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

CommandLine::CommandLine(QStringList arguments) : arguments_(std::move(arguments)) {}

std::optional<int> CommandLine::answer() const {
    QCommandLineParser parser;
    // Qt's options come with one dash as often as with two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Keeps a developer's environment variables safe on a Linux desktop."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    parser.addOption(help);
    parser.addOption(version);
    // Qt's options are registered, hidden from help, only so the parser does not reject them as
    // unknown; their values are not read here.
    for (const auto& [name, takesValue] : qtOptions) {
        QCommandLineOption option(QString::fromLatin1(name));
        if (takesValue)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    // parse rather than process, so an error comes back here and is answered with code 2 instead
    // of the parser ending the program.
    const bool parsed = parser.parse(arguments_);
    // Without an application object the parser cannot name the program itself.
    const QString usage =
        parser.helpText().replace(QStringLiteral("<executable_name>"),
                                  arguments_.isEmpty() ? QStringLiteral("quorvel") : arguments_.first());
    // Any positional argument is an error too: for arguments "prog foo" the parse succeeds and
    // stderr gets "Unexpected argument 'foo'." then the usage, with code 2.
    if (!parsed || !parser.positionalArguments().isEmpty()) {
        const QString error =
            parsed ? QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())
                   : parser.errorText();
        print(stderr, error + QLatin1Char('\n') + usage);
        return 2;
    }
    // Help is checked first, so it wins when both options are given.
    if (parser.isSet(help)) {
        print(stdout, usage);
        return 0;
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + QLatin1Char(' ') +
                          QCoreApplication::applicationVersion() + QLatin1Char('\n'));
        return 0;
    }
    // Nothing to answer: the caller goes on to start the program.
    return std::nullopt;
}

} // namespace quorvel
