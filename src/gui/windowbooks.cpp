/*
 * Hooks book packing onto the window's run stages. When a run reports AssemblyComplete, a queued
 * call packs the issue into the chosen books with PackIssue over the state's StartPage to
 * LastPage, prints one "wrote" line per book to standard error, and turns any exception into the
 * window's error box.
 */
#include "gui/windowbooks.h"

#include <cstdio>
#include <exception>

#include "core/terminaltext.h"
#include <QCoreApplication>

#include "app/errormessage.h"
#include "gui/tform1.h"

void attachBookPacking(TForm1 &form, velmora::BookChoice books)
{
    // With no book chosen, no connection is made and runs go on unchanged.
    if (!books.any())
        return;
    QObject::connect(&form, &TForm1::runStageReached, &form, [&form, books](velmora::RunStage stage) {
        if (stage != velmora::RunStage::AssemblyComplete)
            return;
        // Queued: the books are made once the assembly handler that reported the stage is done.
        QMetaObject::invokeMethod(
            &form,
            [&form, books] {
            const velmora::AppState &state = form.state();
            try {
                for (const std::string &book :
                     velmora::PackIssue(state, state.StartPage, state.LastPage, books))
                    std::fprintf(stderr, "velmora-downloader: %s\n",
                                 QCoreApplication::translate("velmora::HeadlessRun", "wrote %1")
                                     .arg(QString::fromStdString(velmora::EscapeForTerminal(book)))
                                     .toLocal8Bit()
                                     .constData());
            } catch (const std::exception &e) {
                // A throw from PackIssue means no book is reported at all; its message goes to the
                // error box, not to stderr.
                form.showError(velmora::ErrorMessage(e));
            }
            },
            Qt::QueuedConnection);
    });
}
