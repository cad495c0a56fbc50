/*
 * Builds the rows that declare the command line's options and bind their values to an Invocation.
 * Small helpers make the recurring shapes: switches, seconds, file names and the JSON output. The
 * constant rows keep their help as Chinese source text marked for translation, while their
 * refusals are translated at the moment a value is refused. The options for device fields are made
 * differently: fieldOptions derives them from the kFields table at each call. Rows hold no state
 * of their own; rules look only at the parsed line, and apply functions write only to the
 * Invocation.
 */
#include "option_rows.h"

#include "form/fields.h"
#include "form/refusal.h"
#include "form/wording.h"

#include <QCommandLineParser>
#include <QCoreApplication>

namespace korvane {

namespace {

// The size is passed along because a string_view need not end in a zero byte.
QString text(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A text of the fields table in the user's language.
QString fieldText(std::string_view chinese)
{
    return text(words("Fields", chinese));
}

// member picks the field to set, so each switch needs just a small lambda without captures, which
// converts to this function pointer. A switch can only turn its field on; the default in
// Invocation has to be false.
OptionRow switchOption(const char* name, const char* description, bool& (*member)(Invocation&))
{
    return {name, "", description, [member](Invocation& invocation, const QString&) -> UsageProblem {
                member(invocation) = true;
                return std::nullopt;
            }};
}

// Seconds from least to most; refusal is the message's source text, with the value for %1.
OptionRow secondsOption(const char* name, const char* description, double least, double most,
                        std::chrono::milliseconds& (*member)(Invocation&), const char* refusal)
{
    // The lambda keeps refusal as a bare pointer and translates it when it is needed, so the text
    // must live as long as the row; a string literal does. The limits stand in the refusal text as
    // well as in least and most, and both have to change together.
    return {name, QT_TRANSLATE_NOOP("CommandLine", "秒"), description,
            [least, most, member, refusal](Invocation& invocation, const QString& value) -> UsageProblem {
                const auto seconds = secondsBetween(value, least, most);
                if (!seconds)
                    return QCoreApplication::translate("CommandLine", refusal).arg(value);
                // The field keeps its default unless the value passed: --wait 2 stores 2000
                // milliseconds.
                member(invocation) = *seconds;
                return std::nullopt;
            }};
}

// A file's name, refused when it is empty.
OptionRow fileOption(const char* name, const char* valueName, const char* description, QString& (*member)(Invocation&))
{
    // The name is copied into the lambda as a QString, for use in the refusal.
    return {name, valueName, description, [name = QString::fromLatin1(name), member](Invocation& invocation, const QString& value) -> UsageProblem {
                // An empty name has to be refused because the Invocation uses an empty text for a
                // file that was not given, as in metrics.file.
                if (value.isEmpty())
                    return QCoreApplication::translate("CommandLine", "缺少文件名：--%1").arg(name);
                member(invocation) = value;
                return std::nullopt;
            }};
}

// The JSON rows differ in their help alone; all of them set the same format and share the same
// rule.
OptionRow jsonOption(const char* description)
{
    return {"json", "", description,
            [](Invocation& invocation, const QString&) -> UsageProblem {
                invocation.format = OutputFormat::Json;
                return std::nullopt;
            },
            false,
            [](const QCommandLineParser& parser) -> UsageProblem {
                // Both options write invocation.format, so without this rule the row bound last
                // would silently win. For a command that has no --csv, given() is false and the
                // rule passes.
                if (given(parser, QStringLiteral("json")) && given(parser, QStringLiteral("csv")))
                    return QCoreApplication::translate("CommandLine", "--json 和 --csv 只能选一个");
                return std::nullopt;
            }};
}

} // namespace

// The three rows share the name json, so a command's list can hold just one of them.
const OptionRow kJsonOption = jsonOption(QT_TRANSLATE_NOOP("CommandLine", "输出 JSON 数组"));
const OptionRow kJsonReportOption = jsonOption(QT_TRANSLATE_NOOP("CommandLine", "输出 JSON 数组：每台设备一个对象（address, mac, result, fields, message）"));
const OptionRow kJsonLinesOption = jsonOption(QT_TRANSLATE_NOOP("CommandLine", "每个事件输出一行 JSON 对象（event, mac, address, …）"));

// The clash with --json is checked by the JSON row, so a list with both options needs no second
// rule here.
const OptionRow kCsvOption{"csv", "", QT_TRANSLATE_NOOP("CommandLine", "输出 CSV：一行列名，每台设备一行"),
                           [](Invocation& invocation, const QString&) -> UsageProblem {
                               invocation.format = OutputFormat::Csv;
                               return std::nullopt;
                           }};

// Zero is allowed here, unlike for --reboot-wait and --interval. The default named in the help is
// the one second set in Invocation and must follow it.
const OptionRow kWaitOption = secondsOption("wait", QT_TRANSLATE_NOOP("CommandLine", "最后一个请求之后再等多少秒收迟到的应答（默认 1）"), 0, 3600,
                                            [](Invocation& i) -> std::chrono::milliseconds& { return i.wait; },
                                             QT_TRANSLATE_NOOP("CommandLine", "等待时间错误：--wait %1（0 到 3600 秒）"));

// Repeatable: checkedAddress is called once for each value, each time with the same list of
// broadcasts.
const OptionRow kBroadcastOption{"broadcast", QT_TRANSLATE_NOOP("CommandLine", "地址"), QT_TRANSLATE_NOOP("CommandLine", "只向这个广播地址发送（可重复；如路由另一侧网段的定向广播地址）"),
                                 [](Invocation& invocation, const QString& value) {
                                     return checkedAddress(value, QStringLiteral("--broadcast"), invocation.broadcasts);
                                 },
                                 true};

const OptionRow kParallelOption{"parallel", "N", QT_TRANSLATE_NOOP("CommandLine", "同时读写的设备数（默认 256）"),
                                [](Invocation& invocation, const QString& value) -> UsageProblem {
                                    bool ok = false;
                                    const int count = value.toInt(&ok);
                                    // toInt clears ok for text that is no int, so "abc" is
                                    // refused, as are 0 and 100001; 1 and 100000 are the ends of
                                    // the range. The message repeats both limits.
                                    if (!ok || count < 1 || count > 100000)
                                        return QCoreApplication::translate("CommandLine", "并发数错误：--parallel %1（1 到 100000）").arg(value);
                                    invocation.parallel = count;
                                    return std::nullopt;
                                }};

// These switches differ only in the field they set. --reboot and --follow fill separate fields of
// the same RebootFollowing, so giving one does not turn on the other.
const OptionRow kDryRunOption = switchOption("dry-run", QT_TRANSLATE_NOOP("CommandLine", "只读取并列出会修改的参数，不下发"),
                                             [](Invocation& i) -> bool& { return i.dryRun; });
const OptionRow kForceOption = switchOption("force", QT_TRANSLATE_NOOP("CommandLine", "新 IP 地址本机到不了时也写入（本机会失去这台设备）"),
                                            [](Invocation& i) -> bool& { return i.force; });
const OptionRow kRebootOption = switchOption("reboot", QT_TRANSLATE_NOOP("CommandLine", "核对写入后重启设备，找到它重新应答的地址并读回核对"),
                                             [](Invocation& i) -> bool& { return i.reboot.afterWrite; });
const OptionRow kFollowOption = switchOption("follow", QT_TRANSLATE_NOOP("CommandLine", "发送后跟随每台设备，看到它停顿并重新应答才算已重启"),
                                             [](Invocation& i) -> bool& { return i.reboot.follow; });
const OptionRow kKeepGoingOption = switchOption("keep-going", QT_TRANSLATE_NOOP("CommandLine", "一台设备失败后继续用下一行"),
                                                [](Invocation& i) -> bool& { return i.keepGoing; });
// The privilege named as the system the tool is built for calls it.
#if defined(Q_OS_WIN)
const char* const kAllText = QT_TRANSLATE_NOOP("CommandLine", "同时处理出厂地址上的所有设备（一箱设备接在同一个交换机上；需要以管理员身份运行，否则逐台进行）");
#else
// Linux can grant the single capability CAP_NET_ADMIN without full root, so the help names both.
const char* const kAllText = QT_TRANSLATE_NOOP("CommandLine", "同时处理出厂地址上的所有设备（一箱设备接在同一个交换机上；需要 root 或 CAP_NET_ADMIN，否则逐台进行）");
#endif
const OptionRow kAllOption = switchOption("all", kAllText, [](Invocation& i) -> bool& { return i.all; });
// The same field as yesOption() sets, with a general help text.
const OptionRow kYesOption = switchOption("yes", QT_TRANSLATE_NOOP("CommandLine", "确认执行"), [](Invocation& i) -> bool& { return i.yes; });
const OptionRow kByAddressOption = switchOption("by-address", QT_TRANSLATE_NOOP("CommandLine", "按备份时的地址而不是按 MAC 找设备"),
                                                [](Invocation& i) -> bool& { return i.byAddress; });

// At least one second, with the 30 seconds of RebootFollowing as the default.
const OptionRow kRebootWaitOption = secondsOption("reboot-wait", QT_TRANSLATE_NOOP("CommandLine", "重启后最多等多少秒设备重新应答（默认 30）"), 1, 3600,
                                                  [](Invocation& i) -> std::chrono::milliseconds& { return i.reboot.wait; },
                                             QT_TRANSLATE_NOOP("CommandLine", "等待时间错误：--reboot-wait %1（1 到 3600 秒）"));

const OptionRow kAtOption{"at", QT_TRANSLATE_NOOP("CommandLine", "地址"), QT_TRANSLATE_NOOP("CommandLine", "新设备出厂时共用的地址"),
                          [](Invocation& invocation, const QString& value) -> UsageProblem {
                              // checkedAddress fills a list, as --broadcast needs; --at takes one
                              // value, so a local list receives it and its front is kept.
                              QStringList addresses;
                              if (auto refusal = checkedAddress(value, QStringLiteral("--at"), addresses))
                                  return refusal;
                              invocation.at = addresses.front();
                              return std::nullopt;
                          },
                          false,
                          [](const QCommandLineParser& parser) -> UsageProblem {
                              // An absent option never has its apply called, so only a rule can
                              // notice that --at is missing. Every command that lists this row
                              // therefore requires it.
                              if (!given(parser, QStringLiteral("at")))
                                  return QCoreApplication::translate("CommandLine", "缺少 --at 地址（新设备出厂时的地址）");
                              return std::nullopt;
                          }};

const OptionRow kLogOption{"log", QT_TRANSLATE_NOOP("CommandLine", "文件"), QT_TRANSLATE_NOOP("CommandLine", "日志文件，追加 mac,ip,deviceId,result,time（默认 commission-年月日-时分秒.csv）"),
                           [](Invocation& invocation, const QString& value) -> UsageProblem {
                               // An empty log in the Invocation means a name made from the time,
                               // so an empty name given by the user is refused instead of being
                               // taken for that default.
                               if (value.isEmpty())
                                   return QCoreApplication::translate("CommandLine", "缺少日志文件名：--log");
                               invocation.log = value;
                               return std::nullopt;
                           }};

const OptionRow kPrometheusOption = fileOption("prometheus", QT_TRANSLATE_NOOP("CommandLine", "文件"), QT_TRANSLATE_NOOP("CommandLine", "每次扫描后把指标写成 Prometheus 文本格式（供 node_exporter 的 textfile 收集器，先写临时文件再改名）"),
                                               [](Invocation& i) -> QString& { return i.metrics.file; });

// Built in a lambda that runs once, because fileOption returns a row without a rule and the
// constant cannot be changed afterwards.
const OptionRow kSiteOption = [] {
    OptionRow row = fileOption("site", QT_TRANSLATE_NOOP("CommandLine", "备份.json"), QT_TRANSLATE_NOOP("CommandLine", "指标里按 MAC 与这个备份比较（korvane_drift_fields，没有应答的备份设备 korvane_device_up 为 0）"), [](Invocation& i) -> QString& { return i.metrics.site; });
    row.rule = [](const QCommandLineParser& parser) -> UsageProblem {
        // A command that lists this row must list --prometheus as well; otherwise given() is false
        // for it and --site would always be refused.
        if (given(parser, QStringLiteral("site")) && !given(parser, QStringLiteral("prometheus")))
            return QCoreApplication::translate("CommandLine", "--site 只与 --prometheus 一起用");
        return std::nullopt;
    };
    return row;
}();

// The upper limit is one day: 24 times 3600 is 86400 seconds.
const OptionRow kIntervalOption = secondsOption("interval", QT_TRANSLATE_NOOP("CommandLine", "两次扫描开始之间的秒数（默认 60）"), 1, 86400,
                                                [](Invocation& i) -> std::chrono::milliseconds& { return i.interval; },
                                             QT_TRANSLATE_NOOP("CommandLine", "间隔错误：--interval %1（1 到 86400 秒）"));

// Shares invocation.file with the plan of apply and the JSON file of backup and restore, so a
// command can use the field for one of them only.
const OptionRow kFromOption = fileOption("from", QT_TRANSLATE_NOOP("CommandLine", "备份.json"), QT_TRANSLATE_NOOP("CommandLine", "从这个备份取旧设备的参数（默认取修改记录里它最后确认的状态）"),
                                         [](Invocation& i) -> QString& { return i.file; });

// checkedDevice receives the target field itself, so the lambda only passes on its answer.
const OptionRow kDeviceOption{"device", QT_TRANSLATE_NOOP("CommandLine", "地址|MAC"), QT_TRANSLATE_NOOP("CommandLine", "只列这台设备（按地址或 MAC）"),
                              [](Invocation& invocation, const QString& value) {
                                  return checkedDevice(value, QStringLiteral("--device "), invocation.device);
                              }};

const OptionRow kSinceOption{"since", QT_TRANSLATE_NOOP("CommandLine", "日期"), QT_TRANSLATE_NOOP("CommandLine", "只列这个时间以后的（2026-12-13 或 2026-12-13T08:00，本地时间）"),
                             [](Invocation& invocation, const QString& value) { return checkedSince(value, invocation.since); }};

// For a command that needs its own words about what is being confirmed; the binding is that of
// kYesOption.
OptionRow yesOption(const char* description)
{
    return switchOption("yes", description, [](Invocation& i) -> bool& { return i.yes; });
}

// A function and not a constant, because fieldText looks up the user's language during the call,
// and constants are normally built before main installs the translation. The rows keep the order
// of kFields, which is then the order in which applyOptions binds them.
QList<OptionRow> fieldOptions()
{
    QList<OptionRow> options;
    for (const FieldInfo& info : kFields) {
        QString help = fieldText(info.label) + fieldText(info.note);
        // A limit of zero or less adds nothing to the help; a limit of 32 adds that number in
        // place of %1.
        if (info.limit > 0)
            help += QCoreApplication::translate("CommandLine", "（最多 %1 个字符）").arg(info.limit);
        // An empty valueName would make the row a switch, whose apply receives an empty text
        // instead of a value.
        OptionRow row{text(info.option), fieldText(info.valueName), help,
                      [field = info.id](Invocation& invocation, const QString& value) -> UsageProblem {
                          // The field's value is checked while it is set: false means refused, and
                          // only then is the reason worked out from the same field and value.
                          if (setChangeField(invocation.changes, field, value.toStdString()))
                              return std::nullopt;
                          const std::string where = "--" + std::string(fieldInfo(field).option);
                          return QString::fromStdString(refusalText(fieldRefusal(field, where, value.toStdString())));
                      }};
        // The card in hexadecimal and in decimal is one value.
        if (info.id == Field::Card)
            row.rule = [](const QCommandLineParser& parser) -> UsageProblem {
                // The rule sits on the Card row alone. That is enough, since rules run before any
                // value is bound and whether or not their own option was given.
                const QString card = text(fieldInfo(Field::Card).option);
                const QString card10 = text(fieldInfo(Field::Card10).option);
                if (given(parser, card) && given(parser, card10))
                    return QCoreApplication::translate("CommandLine", "--%1 和 --%2 只能给一个").arg(card, card10);
                return std::nullopt;
            };
        options.append(row);
    }
    return options;
}

} // namespace korvane
