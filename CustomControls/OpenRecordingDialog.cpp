/*
 * Opening by button or double click runs through accept, which hands the list's current index to
 * onRecordedSessionChosen; that stores the path and emits playRecordedSession, and then the dialog
 * closes. The path is kept as the model gives it and gets native separators only on its way out,
 * in the signal and in GetSelectedPath. Selection changes drive the Open button alone.
 */
#include "CustomControls/OpenRecordingDialog.h"

#include "CustomControls/Button.h"
#include "services/static/Branding.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <log4cpp/Category.hh>

#include <exception>

namespace {
constexpr int kPathRole = Qt::UserRole;
}

OpenRecordingDialog::OpenRecordingDialog(QWidget* parent)
    : QDialog(parent), m_list(new QListView), m_cancelButton(nullptr), m_openButton(nullptr)
{
    setWindowTitle(tr("Open sonar recording"));
    setSizeGripEnabled(true);
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);

    auto* group = new QGroupBox(tr("Select recording"));
    auto* groupLayout = new QHBoxLayout(group);
    // The list was made without a parent; the layout hands it to the group box, which then deletes
    // it.
    groupLayout->addWidget(m_list);
    layout->addWidget(group);
    connect(m_list, &QListView::doubleClicked, this, &OpenRecordingDialog::accept);

    m_cancelButton = CreateButton(tr("Cancel"), true, false);
    m_openButton = CreateButton(tr("Open"), false, false);
    m_openButton->setDefault(true);
    connect(m_cancelButton, &QPushButton::clicked, this, &OpenRecordingDialog::reject);
    connect(m_openButton, &QPushButton::clicked, this, &OpenRecordingDialog::accept);

    auto* row = new QHBoxLayout;
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    row->addWidget(m_cancelButton);
    row->addWidget(m_openButton);
    layout->addLayout(row);
}

OpenRecordingDialog::~OpenRecordingDialog() = default;

QString OpenRecordingDialog::GetSelectedPath() const { return QDir::toNativeSeparators(m_path); }

void OpenRecordingDialog::accept()
{
    // The choice comes before the close, so directly connected receivers of playRecordedSession
    // run while the dialog is still open. With no current index the path is empty and the signal
    // is emitted all the same.
    onRecordedSessionChosen(m_list->currentIndex());
    QDialog::accept();
}

void OpenRecordingDialog::setModel(QAbstractItemModel* model)
{
    // The view makes a new selection model for each model it is given, so the connection has to
    // follow this call and be made anew each time.
    m_list->setModel(model);
    if (QItemSelectionModel* selection = m_list->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &OpenRecordingDialog::selectionChanged);
}

void OpenRecordingDialog::onRecordedSessionChosen(const QModelIndex& index)
{
    // The emit is inside the try as well, so an exception from a directly connected slot is
    // reported here too.
    try {
        QString path;
        if (const QAbstractItemModel* model = index.model()) {
            // A text as it stands, anything else converted when it converts to one.
            const QVariant data = model->data(index, kPathRole);
            if (data.canConvert<QString>())
                path = data.toString();
        }
        // Reached only when the model call went well; if that throws, the earlier m_path stays.
        m_path = path;
        emit playRecordedSession(QDir::toNativeSeparators(m_path));
    } catch (const std::exception& e) {
        const QString where = QString::fromLatin1(Q_FUNC_INFO);
        const QString what = QString::fromLocal8Bit(e.what());
        log4cpp::Category::getInstance("OpenRecordingDialog")
            .error("Error in %s: %s", qUtf8Printable(where), qUtf8Printable(what));
        // The exception text is escaped before it enters the rich text.
        QString text = QStringLiteral("<FONT COLOR=BLACK>Error in ") + where.toHtmlEscaped() +
                       QStringLiteral(":\n\n") + what.toHtmlEscaped() + QStringLiteral("</FONT>");
        // Done on the finished text, so line breaks within the exception message are converted
        // along with the two in the heading.
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        QMessageBox box(QMessageBox::Warning, tr("Export Error"), text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::RichText);
        box.exec();
    }
}

void OpenRecordingDialog::selectionChanged(const QItemSelection& selected, const QItemSelection& /*deselected*/)
{
    // Picking a row brings one range; clearing the selection brings none and disables the button.
    m_openButton->setEnabled(selected.size() == 1);
}

#include "moc_OpenRecordingDialog.cpp"
