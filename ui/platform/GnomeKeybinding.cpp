/*
 * Reads and writes GNOME's custom keybindings by running the gsettings command once for each read
 * or write and parsing the GVariant text it prints. plan collects the custom entries and the
 * accelerators of the other schemas and leaves the decision to GnomeKeybindingPlan::Make; apply
 * then carries that plan out. Both need the same name, command and key, and apply should follow
 * plan closely, as it checks the list it reads back against the plan's paths. Nothing is cached
 * between calls. Failures leave as NikoribaError through fail.
 */
#include "ui/platform/GnomeKeybinding.h"

#include "core/io/NikoribaError.h"
#include "core/shortcut/GVariantText.h"

#include <QProcess>

namespace {

// Counts for the start and for the finish separately, so one run can block the calling thread for
// about 20 seconds.
constexpr int kTimeoutMs = 10000;

// The schema is relocatable: gsettings takes the path of the entry after a colon, as in
// schema:/some/path/.
QString customSchema(const std::string& path)
{
    return QString::fromLatin1(GnomeKeybinding::CustomSchema) + QLatin1Char(':')
           + QString::fromStdString(path);
}

// Being noreturn, it lets callers dereference an optional right after the check that calls it.
[[noreturn]] void fail(const QString& text)
{
    throw NikoribaError(QStringLiteral("GNOME のキーボードショートカットを設定できませんでした。\n%1")
                            .arg(text)
                            .toStdString());
}

// "schema key value" lines, as list-recursively prints them.
struct Line {
    QString schema;
    QString key;
    QString value;
};

std::vector<Line> linesOf(const QString& output)
{
    std::vector<Line> lines;
    for (const QString& line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const qsizetype first = line.indexOf(QLatin1Char(' '));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char(' '), first + 1);
        if (second < 0)
            continue;
        lines.push_back({line.left(first), line.mid(first + 1, second - first - 1), line.mid(second + 1)});
    }
    return lines;
}

} // namespace

GnomeKeybinding::GnomeKeybinding(QString program)
    : m_program(std::move(program))
{
}

QStringList GnomeKeybinding::CheckedSchemas()
{
    return {QStringLiteral("org.gnome.desktop.wm.keybindings"),
            QStringLiteral("org.gnome.shell.keybindings"),
            QStringLiteral("org.gnome.mutter.keybindings"),
            QStringLiteral("org.gnome.mutter.wayland.keybindings"),
            QString::fromLatin1(MediaKeys)};
}

// mayFail covers only a crash or a non-zero exit; a program that does not start or does not answer
// in time throws either way.
std::optional<QString> GnomeKeybinding::run(const QStringList& arguments, bool mayFail) const
{
    QProcess process;
    process.start(m_program, arguments);
    if (!process.waitForStarted(kTimeoutMs))
        fail(QStringLiteral("%1 を実行できません（%2）。").arg(m_program, process.errorString()));
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        // Waits for the killed process to end, as a QProcess must not be destroyed while its
        // process runs.
        process.waitForFinished();
        fail(QStringLiteral("%1 が応答しません。").arg(m_program));
    }
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (mayFail)
            return std::nullopt;
        fail(QStringLiteral("%1 %2: %3")
                 .arg(m_program,
                      arguments.join(QLatin1Char(' ')),
                      QString::fromUtf8(process.readAllStandardError()).trimmed()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<std::string> GnomeKeybinding::customPaths() const
{
    const QString text
        = *run({QStringLiteral("get"), QString::fromLatin1(MediaKeys), QStringLiteral("custom-keybindings")});
    // An unreadable list must not pass for an empty one: apply writes the list as a whole, and
    // entries missed here could be lost.
    const auto paths = GVariantText::ParseStrings(text.toStdString());
    if (!paths)
        fail(QStringLiteral("custom-keybindings を読めません: %1").arg(text.trimmed()));
    return *paths;
}

GnomeKeybindingPlan GnomeKeybinding::plan(const std::string& name, const std::string& command,
                                          const ShortcutKey& key) const
{
    const std::vector<std::string> paths = customPaths();
    std::vector<GnomeKeybindingPlan::Custom> customs;
    for (const std::string& path : paths) {
        GnomeKeybindingPlan::Custom custom{path, {}, {}, {}};
        for (const Line& line : linesOf(*run({QStringLiteral("list-recursively"), customSchema(path)}))) {
            // A value that is not a string counts as empty, as does a key that is not listed at
            // all.
            const std::string value
                = GVariantText::ParseString(line.value.toStdString()).value_or(std::string());
            if (line.key == QLatin1String("name"))
                custom.name = value;
            else if (line.key == QLatin1String("command"))
                custom.command = value;
            else if (line.key == QLatin1String("binding"))
                custom.binding = value;
        }
        customs.push_back(std::move(custom));
    }

    std::vector<GnomeKeybindingPlan::Binding> others;
    for (const QString& schema : CheckedSchemas()) {
        // gsettings exits with an error for a schema that is not installed, hence mayFail.
        const auto output = run({QStringLiteral("list-recursively"), schema}, true);
        if (!output)
            continue;
        for (const Line& line : linesOf(*output)) {
            // custom-keybindings is a list of strings too, but of paths, not accelerators. Values
            // that do not parse as string lists are passed over.
            const auto accelerators = GVariantText::ParseStrings(line.value.toStdString());
            if (!accelerators || line.key == QLatin1String("custom-keybindings"))
                continue;
            const std::string owner = (line.schema + QLatin1Char(' ') + line.key).toStdString();
            // A key with two accelerators gives two entries with the same owner, so either one can
            // be found taken.
            for (const std::string& accelerator : *accelerators)
                others.push_back({owner, accelerator});
        }
    }
    return GnomeKeybindingPlan::Make(paths, customs, others, name, command, key);
}

void GnomeKeybinding::apply(const GnomeKeybindingPlan& plan, const std::string& name,
                            const std::string& command, const ShortcutKey& key) const
{
    // Returns without throwing, so the caller has to look at takenBy itself to learn that nothing
    // was written.
    if (!plan.takenBy.empty())
        return;
    const QString schema = customSchema(plan.path);
    // Kept unquoted, as the check below compares them with parsed text; they are quoted only for
    // the set command.
    const std::pair<const char*, std::string> fields[]
        = {{"name", name}, {"command", command}, {"binding", key.GnomeAccelerator()}};
    for (const auto& [field, value] : fields) {
        run({QStringLiteral("set"),
             schema,
             QString::fromLatin1(field),
             QString::fromStdString(GVariantText::Quote(value))});
    }
    // An existing entry is not added to the list again; the last check still expects the list to
    // equal plan.paths.
    if (!plan.existing) {
        run({QStringLiteral("set"),
             QString::fromLatin1(MediaKeys),
             QStringLiteral("custom-keybindings"),
             QString::fromStdString(GVariantText::FormatStrings(plan.paths))});
    }
    // gsettings may say nothing of a write the settings store dropped.
    for (const auto& [field, value] : fields) {
        const auto read = GVariantText::ParseString(
            run({QStringLiteral("get"), schema, QString::fromLatin1(field)})->toStdString());
        // A value that does not parse is nullopt, which differs from any string and so fails as
        // well.
        if (read != value)
            fail(QStringLiteral("%1 の %2 が書き込めませんでした。").arg(schema, QString::fromLatin1(field)));
    }
    // The order counts too. For an existing entry this also catches a list that changed since plan
    // read it.
    if (customPaths() != plan.paths)
        fail(QStringLiteral("custom-keybindings が書き込めませんでした。"));
}
