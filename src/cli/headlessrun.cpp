#include "cli/headlessrun.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <utility>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include "app/actions.h"
#include "app/appstate.h"
#include "cli/cliview.h"
#include "cli/issuebooks.h"
#include "cli/progressline.h"
#include "cli/stopsignal.h"
#include "core/book.h"
#include "core/encoding.h"
#include "core/naming.h"

namespace velmora {

namespace {

// How often the live line and the count of finished pages are brought up to date.
constexpr int RefreshMs = 250;
// How long a run may go on with no worker alive before it counts as stalled: far more
// than the two-second waits between a download and the assembly.
constexpr qint64 StallMs = 60000;

Pauses pausesFor(bool testPauses)
{
    return testPauses ? Pauses::shortened() : Pauses{};
}

int boxNumber(const CliView &view, MainView::Box box)
{
    return StrToInt(view.boxText(box).toStdString());
}

} // namespace

// Everything of one address. Kept to the end of the queue: a stop goes through the
// workers of every issue.
struct HeadlessRun::Issue
{
    explicit Issue(const CliOptions &options)
        : view(options.proxy)
        , progress(ProgressLine::styleFor(options.quiet))
        , actions(std::make_unique<Actions>(state, view, SiteConfig::fromEnvironment(),
                                            pausesFor(options.testPauses)))
    {
        actions->setProxyTicked(options.proxy);
        QObject::connect(actions.get(), &Actions::workerStarted, actions.get(),
                         [this](QThread *worker) { workers << worker; });
    }

    AppState state;
    CliView view;
    ProgressLine progress;
    // Dropped when the issue is over, and with it the ends of workers still queued for
    // it, so a run that failed cannot start a refill while the next issue runs.
    std::unique_ptr<Actions> actions;
    QString name;  // the address, then the title
    int first = 0;
    int last = -1;
    std::set<int> pagesDone;
    QList<QPointer<QThread>> workers;
};

HeadlessRun::HeadlessRun(CliOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{
}

HeadlessRun::~HeadlessRun() = default;

int HeadlessRun::exec()
{
    StopSignal stopSignal;
    connect(&stopSignal, &StopSignal::stopRequested, this, &HeadlessRun::onStopRequested);

    const QString dir = QDir::cleanPath(QDir(m_options.outputDir).absolutePath());
    if (!QDir().mkpath(dir) || !QFileInfo(dir).isDir()) {
        writeStderr(QStringLiteral("velmora-downloader: cannot create the output directory \"%1\"\n")
                        .arg(dir));
        return ExitUsage;
    }
    m_options.outputDir = dir;

    int status = ExitComplete;
    for (const QString &address : m_options.addresses) {
        status = std::max(status, runIssue(address));
        if (StopSignal::flag())
            exitStopped();
    }
    return status;
}

int HeadlessRun::runIssue(const QString &address)
{
    m_issues.push_back(std::make_unique<Issue>(m_options));
    Issue &issue = *m_issues.back();
    CliView &view = issue.view;
    ProgressLine &progress = issue.progress;

    issue.state.AppDir = m_options.outputDir.toStdString() + "/";
    view.setBoxText(MainView::Box::ISBN, address);
    view.onStage = [this, &issue](const QString &text) {
        countPagesDone(issue);
        issue.progress.stage(text);
    };
    view.onTileFetched = [&progress] { progress.tileFetched(); };
    view.onError = [&issue](const QString &text) {
        issue.progress.error(issue.name + QStringLiteral(": ") + text);
    };
    issue.name = address;
    progress.setName(address);

    // Initialise. A stop meanwhile waits for its end: it writes index.html.
    m_stage = Stage::Initialising;
    try {
        issue.actions->Button1Click();
    } catch (const std::exception &e) {
        m_stage = Stage::Idle;
        progress.discard();
        progress.error(address + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return ExitUsage;
    }
    m_stage = Stage::Idle;
    if (StopSignal::flag())
        exitStopped();

    const QString title = QString::fromStdString(GbkToUtf8(issue.state.MagazineTitle));
    issue.name = title.isEmpty() ? address : title;
    progress.setName(issue.name);

    // The range: the window's after Initialise, unless given.
    if (m_options.first)
        view.setBoxText(MainView::Box::Edit4, QString::number(*m_options.first));
    if (m_options.last)
        view.setBoxText(MainView::Box::Edit7, QString::number(*m_options.last + 1));
    try {
        issue.first = boxNumber(view, MainView::Box::Edit4);
        issue.last = boxNumber(view, MainView::Box::Edit7) - 1;
    } catch (const std::exception &e) {
        progress.discard();
        progress.error(address + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        return ExitUsage;
    }
    if (issue.first > issue.last) {
        progress.discard();
        progress.error(QStringLiteral("%1: nothing to download: the range %2 to %3 is empty")
                           .arg(address)
                           .arg(issue.first)
                           .arg(issue.last));
        return ExitUsage;
    }
    progress.setRange(issue.last - issue.first + 1, issue.state.TilesPerPage);
    countPagesDone(issue);

    QTimer refresh;
    refresh.setInterval(RefreshMs);
    // A run that has no worker left and no end text for this long has stalled; a
    // script waiting for it would wait for ever.
    QElapsedTimer idle;
    connect(&refresh, &QTimer::timeout, this, [this, &issue, &idle] {
        issue.workers.removeAll(QPointer<QThread>());
        countPagesDone(issue);
        issue.progress.refresh();
        if (!issue.workers.isEmpty()) {
            idle.invalidate();
        } else if (!idle.isValid()) {
            idle.start();
        } else if (idle.elapsed() > StallMs && issue.view.outcome() == CliView::Outcome::Running) {
            issue.view.showError(QStringLiteral("the run stopped without finishing the range"));
        }
    });
    refresh.start();

    // Download; the actions go on by themselves (refill included) until an end text.
    m_stage = Stage::Working;
    try {
        issue.actions->downpicClick();
    } catch (const std::exception &e) {
        view.showError(QString::fromUtf8(e.what()));
    }
    while (view.outcome() == CliView::Outcome::Running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    refresh.stop();
    countPagesDone(issue);
    // Nothing of this issue may go on fetching while the next one runs.
    stopWorkers(issue);
    issue.actions.reset();
    m_stage = Stage::Idle;

    if (view.outcome() != CliView::Outcome::Complete) {
        progress.finish();
        if (view.outcome() == CliView::Outcome::GaveUp)
            progress.error(issue.name + QStringLiteral(": ") + view.label());
        return ExitIncomplete;
    }
    progress.finish();

    if (!m_options.books.any())
        return ExitComplete;
    m_stage = Stage::Packing;
    try {
        for (const std::string &book :
             PackIssue(issue.state, issue.first, issue.last, m_options.books, &StopSignal::flag()))
            progress.note(QStringLiteral("wrote ") + QString::fromStdString(book));
    } catch (const PackingStopped &) {
        exitStopped();
    } catch (const std::exception &e) {
        m_stage = Stage::Idle;
        progress.error(QString::fromUtf8(e.what()));
        return ExitIncomplete;
    }
    m_stage = Stage::Idle;
    return ExitComplete;
}

void HeadlessRun::countPagesDone(Issue &issue)
{
    if (issue.last < issue.first)
        return;
    for (int page = issue.first; page <= issue.last; ++page) {
        if (!issue.pagesDone.count(page) && GetFileSize(PageImage(issue.state.SaveDir, page)) > 0)
            issue.pagesDone.insert(page);
    }
    issue.progress.setPagesDone(static_cast<int>(issue.pagesDone.size()));
}

void HeadlessRun::onStopRequested()
{
    // Initialise and packing look at the flag when they are done.
    if (m_stage != Stage::Working)
        return;
    exitStopped();
}

void HeadlessRun::stopWorkers(Issue &issue)
{
    // A worker asked to stop before it holds its permit ends without touching a file;
    // one already fetching or stitching finishes its file, whole, and then ends.
    for (const QPointer<QThread> &worker : std::as_const(issue.workers)) {
        if (worker)
            worker->requestInterruption();
    }
    // Their deferred deletions need this thread, so the pointers stay good meanwhile.
    for (const QPointer<QThread> &worker : std::as_const(issue.workers)) {
        if (worker)
            worker->wait();
    }
    issue.workers.clear();
}

void HeadlessRun::exitStopped()
{
    for (const auto &issue : m_issues)
        stopWorkers(*issue);
    if (!m_issues.empty())
        m_issues.back()->progress.finish();
    writeStderr(QStringLiteral("velmora-downloader: stopped; finished pages are kept\n"));
    std::fflush(nullptr);
    std::quick_exit(ExitStopped);
}

int RunWithoutWindow(const CommandLine &commandLine, CommandLine::Mode mode)
{
    switch (mode) {
    case CommandLine::Mode::Help: {
        const QByteArray text = commandLine.helpText().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return ExitComplete;
    }
    case CommandLine::Mode::Version: {
        const QByteArray text = CommandLine::versionText().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return ExitComplete;
    }
    case CommandLine::Mode::Completion: {
        const QByteArray text = commandLine.completionText().toUtf8();
        std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stdout);
        return ExitComplete;
    }
    case CommandLine::Mode::Error:
        writeStderr(QStringLiteral("velmora-downloader: %1\nTry 'velmora-downloader --help' for more information.\n")
                        .arg(commandLine.errorText()));
        return ExitUsage;
    case CommandLine::Mode::Window:
    case CommandLine::Mode::Headless:
        break;
    }
    HeadlessRun run(commandLine.options());
    return run.exec();
}

} // namespace velmora
