/*
 * Builds the main window's controls at fixed design places for an 8-point font at 96 dpi, records
 * those places, and then rescales every control and the window itself whenever the window's font
 * changes. Two lists drive the layout: m_places holds the controls that only scale, and m_anchors
 * holds those that also follow their parent's edges when the window is resized. The MainView calls
 * that Actions makes are mapped onto single widgets here. The counter's state lives in m_counter
 * and is copied into the progress bar after each change. Clicks reach Actions through
 * reportErrors, so a handler's error is shown in a box.
 */
#include "gui/tform1.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <utility>

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>

#include "app/appdir.h"
#include "gui/windowaccessibility.h"

using velmora::Actions;
using velmora::Pauses;
using velmora::SiteConfig;

namespace {

// The design's client area; the status bar sits on its bottom edge, and applyScale sizes the
// window to this times the scale plus whatever the user added.
constexpr QSize ClientSize{661, 199};
constexpr int StatusBarHeight = 19;
// Widths of status panels 0 and 1 in design pixels, scaled again on each applyScale.
constexpr int StatusPanelWidths[2] = {200, 300};
// The places above are for this font size at this many dots per inch.
constexpr double DesignPointSize = 8;
constexpr double DesignDpi = 96;
// Desktops' standard text sizes go up to this; a larger one is the user asking for large text.
constexpr double LargestStandardPointSize = 11;

// The template lets the red status label (a StatusLabel) be built with the same steps as the plain
// captions.
template <typename Label = QLabel>
Label *makeLabel(QWidget *parent, const char *name, const QString &text, QPoint place)
{
    auto *label = new Label(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Texts that come from the site are shown as they are, never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->move(place);
    label->adjustSize();
    return label;
}

QLineEdit *makeEdit(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(place);
    return edit;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &text,
                        const QRect &place)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(place);
    return button;
}

} // namespace

QString TForm1::title()
{
    return QStringLiteral("Velmora杂志下载器 v 1.0");
}

// The order matters. The font is set first, and the FontChange it causes is ignored because no
// controls exist yet. Then the controls are built and scaled, and only after that is Actions
// created and the clicks connected.
TForm1::TForm1(Pauses pauses, SiteConfig site, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(title());

    // Tahoma where it exists; the second family covers the Chinese captions (and
    // everything else when Tahoma is missing).
    QFont font;
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("WenQuanYi Micro Hei")});
    // The desktop's default size decides: for example, 10 points gives the design's 8, while 14
    // points is kept as large text.
    font.setPointSizeF(windowPointSize(font.pointSizeF()));
    setFont(font);

    buildControls();
    m_isbn->setText(QString::fromStdString(site.defaultReaderUrl()));
    // Needed here because the FontChange from setFont above came before the controls existed.
    applyScale();
    orderTabs();
    showCounter();

    // Actions keeps m_state and this view, so it is made only once both are complete.
    m_actions = std::make_unique<Actions>(m_state, *this, std::move(site), pauses);
    // A click comes from the event loop: whatever its handler throws is shown, not passed on.
    for (Button which : {Button::Button1, Button::Downpic, Button::Button3}) {
        connect(button(which), &QPushButton::clicked, this, [this, which] {
            m_actions->reportErrors([this, which] { pressButton(which); });
        });
    }
    connect(m_checkBox2, &QCheckBox::toggled, this,
            [this](bool checked) { m_actions->setProxyTicked(checked); });
    // toggled reports only changes, so the box's starting state is passed on once by hand.
    m_actions->setProxyTicked(m_checkBox2->isChecked());

    FormCreate();
}

TForm1::~TForm1()
{
    // FormDestroy runs in the destructor body, while the controls and m_state still exist.
    FormDestroy();
}

void TForm1::buildControls()
{
    m_panel1 = new GroupPanel(this);
    m_panel1->setObjectName(QStringLiteral("Panel1"));
    m_panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // Design coordinates, like every place below; applyScale and applyAnchors later overwrite
    // them.
    m_panel1->setGeometry(4, 4, 652, 144);

    m_label1 = makeLabel(m_panel1, "Label1", QStringLiteral("book阅读地址:"), {8, 15});
    m_isbn = makeEdit(m_panel1, "ISBN", QString(), {89, 12, 428, 21});
    m_label2 = makeLabel(m_panel1, "Label2", QStringLiteral("线程数:"), {553, 11});
    m_edit1 = makeEdit(m_panel1, "Edit1", QStringLiteral("12"), {554, 35, 36, 21});
    m_label5 = makeLabel(m_panel1, "Label5", QStringLiteral("起始页:"), {10, 53});
    m_edit4 = makeEdit(m_panel1, "Edit4", QStringLiteral("1"), {63, 50, 42, 21});
    m_label8 = makeLabel(m_panel1, "Label8", QStringLiteral("总页数:"), {129, 53});
    m_edit7 = makeEdit(m_panel1, "Edit7", QStringLiteral("5"), {183, 50, 42, 21});

    m_label3 = makeLabel<StatusLabel>(m_panel1, "Label3", QString(), {356, 55});
    QPalette red = m_label3->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    m_label3->setPalette(red);

    m_button1 = makeButton(m_panel1, "Button1", QStringLiteral("初始化"), {224, 80, 63, 45});
    m_downpic = makeButton(m_panel1, "downpic", QStringLiteral("下    载"), {302, 80, 67, 45});
    m_button3 = makeButton(m_panel1, "Button3", QStringLiteral("组图"), {394, 80, 83, 44});

    m_checkBox2 = new QCheckBox(QStringLiteral("使用IE代理"), m_panel1);
    m_checkBox2->setObjectName(QStringLiteral("CheckBox2"));
    m_checkBox2->setGeometry(39, 96, 97, 17);

    m_progressBar1 = new QProgressBar(this);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setGeometry(2, 163, 654, 17);

    m_statusBar1 = new QStatusBar(this);
    m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusBar1->setGeometry(0, ClientSize.height() - StatusBarHeight, ClientSize.width(),
                              StatusBarHeight);
    // Panel 0 is the left one and panel 1 the right one; setPanel and statusPanelName rely on this
    // index order.
    for (int i = 0; i < 2; ++i) {
        auto *panel = new QLabel(m_statusBar1);
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(StatusPanelWidths[i]);
        m_statusBar1->addWidget(panel);
        m_statusPanels[i] = panel;
    }

    // This must come after every control exists, since it links captions to their boxes.
    nameForScreenReaders();

    const QRect window(QPoint(0, 0), ClientSize);
    const QRect panel = m_panel1->geometry();
    // The flags are left, top, right, bottom. Panel1 and the progress and status bars stretch in
    // width; the buttons follow only the panel's right edge, so they move; the bars follow only
    // the bottom edge, so they move down. The buttons are measured against the panel's design
    // rectangle.
    m_anchors = {
        {m_panel1, m_panel1->geometry(), window, true, true, true, false},
        {m_button1, m_button1->geometry(), panel, false, true, true, false},
        {m_downpic, m_downpic->geometry(), panel, false, true, true, false},
        {m_button3, m_button3->geometry(), panel, false, true, true, false},
        {m_progressBar1, m_progressBar1->geometry(), window, true, false, true, true},
        {m_statusBar1, m_statusBar1->geometry(), window, true, false, true, true},
    };
    // Labels take the size of their text; every other control has its designed size.
    for (QWidget *control : std::initializer_list<QWidget *>{
             m_label1, m_isbn, m_label2, m_edit1, m_label5, m_edit4, m_label8, m_edit7,
             m_label3, m_checkBox2})
        m_places.push_back(
            {control, control->geometry(), qobject_cast<QLabel *>(control) != nullptr});
}

double TForm1::windowPointSize(double desktopPointSize)
{
    return desktopPointSize > LargestStandardPointSize ? desktopPointSize : DesignPointSize;
}

double TForm1::designScale() const
{
    const QFont shown = font();
    const double dpi = logicalDpiY();
    // A font given in pixels is converted: for example, 16 px at 96 dpi is 12 points.
    const double points =
        shown.pointSizeF() > 0 ? shown.pointSizeF() : shown.pixelSize() * 72.0 / dpi;
    // For example, 10 points at 120 dpi gives (10/8) × (120/96) = 1.5625; the design font at 96
    // dpi gives exactly 1.
    return (points / DesignPointSize) * (dpi / DesignDpi);
}

QRect TForm1::scaled(const QRect &design) const
{
    // Edges are scaled, not sizes, so that controls that touch in the design still touch.
    const auto edge = [this](int v) { return qRound(v * m_scale); };
    // Each far edge is rounded on its own. At scale 1.25, a box at left 63 that is 42 wide gets
    // edges 79 and 131, so it is 52 wide; scaling the width alone would give 53 and run one pixel
    // into its neighbour.
    const QPoint topLeft(edge(design.left()), edge(design.top()));
    const QPoint farEdge(edge(design.left() + design.width()),
                         edge(design.top() + design.height()));
    return QRect(topLeft, QSize(farEdge.x() - topLeft.x(), farEdge.y() - topLeft.y()));
}

void TForm1::applyScale()
{
    if (!m_statusBar1)
        return; // the font is set before the controls are made
    const QSize oldClient = scaled(QRect(QPoint(0, 0), ClientSize)).size();
    // Before the window is first shown, size() is not something the user chose, so nothing is
    // counted as added. A window smaller than the design counts as zero extra.
    const QSize extra = m_placed || isVisible() ? (size() - oldClient).expandedTo(QSize(0, 0))
                                                 : QSize(0, 0);
    m_scale = designScale();
    for (const Place &place : m_places) {
        if (place.sizedToText) {
            place.widget->move(scaled(place.design).topLeft());
            place.widget->adjustSize();
        } else {
            place.widget->setGeometry(scaled(place.design));
        }
    }
    // Each panel's width is scaled as the width of a one-pixel-high rectangle, using the same edge
    // rounding.
    for (int i = 0; i < 2; ++i)
        m_statusPanels[i]->setFixedWidth(scaled(QRect(0, 0, StatusPanelWidths[i], 1)).width());
    // What the user added to the window's size stays added.
    const QSize client = scaled(QRect(QPoint(0, 0), ClientSize)).size() + extra;
    // When the size is already right there is no resize, so no resizeEvent; the explicit
    // applyAnchors below still re-places the anchored controls at the new scale.
    if (size() != client)
        resize(client);
    applyAnchors();
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Any font change of the window, including the early one from the constructor, re-places
    // everything.
    if (event->type() == QEvent::FontChange)
        applyScale();
}

void TForm1::nameForScreenReaders()
{
    installWindowAccessibility();
    // A caption names its box (and is its box's labelled-by relation).
    m_label1->setBuddy(m_isbn);
    m_label2->setBuddy(m_edit1);
    m_label5->setBuddy(m_edit4);
    m_label8->setBuddy(m_edit7);
    // The caption keeps its blanks on screen; read aloud it is the word.
    m_downpic->setAccessibleName(QStringLiteral("下载"));
    m_progressBar1->setAccessibleName(tr("Progress"));
    m_statusBar1->setAccessibleName(tr("Status bar"));
    for (int i = 0; i < 2; ++i)
        m_statusPanels[i]->setAccessibleName(statusPanelName(i, QString()));
}

QString TForm1::statusPanelName(int index, const QString &text)
{
    // Only 0 is the left panel; any other index is named as the right one.
    const QString panel = index == 0 ? tr("Working on") : tr("Finished");
    // For example, index 1 with the text "x" gives "Finished: x" in the current translation.
    return text.isEmpty() ? panel : tr("%1: %2").arg(panel, text);
}

void TForm1::orderTabs()
{
    // The Tab order is the entry order, not the screen order: address, start page, page count,
    // threads, then download, initialise, assemble and the proxy box.
    QWidget *const order[] = {m_isbn, m_edit4, m_edit7, m_edit1,
                              m_downpic, m_button1, m_button3, m_checkBox2};
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
    m_isbn->setFocus();
}

void TForm1::applyAnchors()
{
    // Panel1 comes before the buttons, so they see its new size.
    for (const Anchor &anchor : m_anchors) {
        // The parent's current size is compared with its scaled design size, and the design
        // rectangle is re-scaled each time, so repeated resizes never build on each other. For
        // example, at scale 1, a window 100 px wider makes Panel1 752 wide, and the buttons then
        // move right by 100.
        const QSize parent = anchor.widget->parentWidget()->size();
        const QSize initialParent = scaled(anchor.initialParent).size();
        const int dw = parent.width() - initialParent.width();
        const int dh = parent.height() - initialParent.height();
        QRect place = scaled(anchor.initialRect);
        if (anchor.right) {
            if (anchor.left)
                place.setWidth(std::max(0, place.width() + dw));
            else
                place.translate(dw, 0);
        }
        if (anchor.bottom) {
            if (anchor.top)
                place.setHeight(std::max(0, place.height() + dh));
            else
                place.translate(0, dh);
        }
        anchor.widget->setGeometry(place);
    }
}

void TForm1::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyAnchors();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing of a top-level window is centred; later shows keep where the user
    // moved it, and an embedded form is left alone.
    if (m_placed || !isWindow())
        return;
    m_placed = true;
    if (QScreen *where = screen()) {
        QRect frame = frameGeometry();
        // The frame includes the title bar, so the whole visible window is centred on the screen's
        // usable area.
        frame.moveCenter(where->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::FormCreate()
{
    // The program folder is chosen from the folder of the running executable.
    m_state.AppDir = velmora::chooseAppDir(QCoreApplication::applicationDirPath());
    setLabel(QStringLiteral("请获取下载参数"));
}

void TForm1::FormDestroy() noexcept
{
    // Workers that still wait on a limiter hold their own reference to it.
    m_state.DownloadLimiter.reset();
    // Both are released here, from the destructor.
    m_state.AssemblyLimiter.reset();
}

void TForm1::pressButton(Button which)
{
    switch (which) {
    case Button::Button1:
        m_actions->Button1Click();
        break;
    case Button::Downpic:
        m_actions->downpicClick();
        break;
    case Button::Button3:
        m_actions->Button3Click();
        break;
    }
}

QLineEdit *TForm1::box(Box which) const
{
    switch (which) {
    case Box::ISBN:
        return m_isbn;
    case Box::Edit4:
        return m_edit4;
    case Box::Edit7:
        return m_edit7;
    case Box::Edit1:
        return m_edit1;
    }
    // A value outside the enum falls back to the address box, so callers always get a control.
    return m_isbn;
}

QPushButton *TForm1::button(Button which) const
{
    switch (which) {
    case Button::Button1:
        return m_button1;
    case Button::Downpic:
        return m_downpic;
    case Button::Button3:
        return m_button3;
    }
    return m_button1;
}

QString TForm1::boxText(Box which) const
{
    return box(which)->text();
}

void TForm1::setBoxText(Box which, const QString &text)
{
    box(which)->setText(text);
}

void TForm1::setLabel(const QString &text)
{
    m_label3->setText(text);
    // The label is sized to its new text, since it has no fixed width in m_places.
    m_label3->adjustSize();
    // An old tooltip is cleared with each new text, so setLabelToolTip must come after setLabel to
    // take effect.
    m_label3->setToolTip(QString());
    announceTextChange(m_label3);
}

void TForm1::setLabelToolTip(const QString &text)
{
    m_label3->setToolTip(text);
}

void TForm1::setPanel(int index, const QString &text)
{
    // An index other than 0 or 1 is ignored, and no signal is sent for it.
    if (index < 0 || index >= 2)
        return;
    m_statusPanels[index]->setText(text);
    m_statusPanels[index]->setAccessibleName(statusPanelName(index, text));
    // The signal is sent after both texts are set, so a listener reads the panel's new state.
    emit panelTextSet(index, text);
}

void TForm1::stageReached(velmora::RunStage stage)
{
    emit runStageReached(stage);
}

void TForm1::setButtonEnabled(Button which, bool enabled)
{
    button(which)->setEnabled(enabled);
}

bool TForm1::isButtonEnabled(Button which) const
{
    return button(which)->isEnabled();
}

bool TForm1::proxyTicked() const
{
    return m_checkBox2->isChecked();
}

void TForm1::setCounterMinimum(int value)
{
    m_counter.setMinimum(value);
    showCounter();
}

void TForm1::setCounterMaximum(int value)
{
    m_counter.setMaximum(value);
    showCounter();
}

void TForm1::setCounterStep(int value)
{
    // Only the step changes here, and the bar stays as it is until the next stepCounter.
    m_counter.setStep(value);
}

void TForm1::setCounterPosition(int value)
{
    m_counter.setPosition(value);
    showCounter();
}

void TForm1::stepCounter()
{
    m_counter.stepIt();
    showCounter();
}

int TForm1::counterPosition() const
{
    return m_counter.position();
}

void TForm1::showCounter()
{
    // For example, with minimum 0 and maximum 0, the bar gets range 0–1 and value 0, because
    // QProgressBar shows a busy indicator for the range 0–0.
    if (m_counter.maximum() > m_counter.minimum()) {
        m_progressBar1->setRange(m_counter.minimum(), m_counter.maximum());
        m_progressBar1->setValue(m_counter.position());
    } else {
        // An empty range: an empty bar rather than the busy indicator.
        m_progressBar1->setRange(0, 1);
        m_progressBar1->setValue(0);
    }
}

void TForm1::processPendingEvents()
{
    // Events are run nested inside the current handler, so clicks and repaints can be handled
    // before it returns.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TForm1::waitWithMessages(int ms)
{
    // A quit request meanwhile only stops the outer loop later.
    waitProcessingEvents(ms);
}

void TForm1::showError(const QString &message)
{
    // When the hook is set, the message goes only to it, and no box is shown.
    if (errorBox) {
        errorBox(message);
        return;
    }
    // An error may quote the site (a title, a reason phrase): plain text, not markup.
    QMessageBox box(QMessageBox::Critical, title(), message, QMessageBox::Ok, this);
    box.setTextFormat(Qt::PlainText);
    // exec is modal: the caller waits until the box is closed.
    box.exec();
}
