#include "CHelpViewer.h"

#include <QByteArray>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

#include "MessageBox.h"

namespace {
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kIndexTopic = "index.htm";
constexpr const char* kTextUnreadable = "ヘルプファイルを開けませんでした。ファイルが壊れている可能性があります。";
}

CHelpViewer::CHelpViewer(std::unique_ptr<CChmFile> file, QWidget* caller)
    : QTextBrowser(caller), m_pFile(std::move(file))
{
    // A window of its own that still closes with its caller.
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    BuildBar();
    PlaceOnScreen(caller);
    connect(this, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(documentTitle()); });
}

void CHelpViewer::BuildBar()
{
    m_pBar = new QWidget(this);
    auto* layout = new QHBoxLayout(m_pBar);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* back = new QPushButton(QStringLiteral("戻る"));
    auto* index = new QPushButton(QStringLiteral("目次"));
    back->setEnabled(false);
    layout->addWidget(back);
    layout->addWidget(index);
    layout->addStretch(1);
    connect(back, &QPushButton::clicked, this, &QTextBrowser::backward);
    connect(this, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(index, &QPushButton::clicked, this, [this] { setSource(QUrl(QString::fromUtf8(kIndexTopic))); });
    setViewportMargins(0, m_pBar->sizeHint().height(), 0, 0);
}

void CHelpViewer::resizeEvent(QResizeEvent* pEvent)
{
    QTextBrowser::resizeEvent(pEvent);
    const QRect inside = contentsRect();
    m_pBar->setGeometry(inside.left(), inside.top(), inside.width(), m_pBar->sizeHint().height());
}

void CHelpViewer::PlaceOnScreen(const QWidget* caller)
{
    const QScreen* pScreen = caller != nullptr ? caller->screen() : screen();
    const QRect avail = pScreen->availableGeometry();
    // Room for a title bar above the window's frame.
    constexpr int kTitleRoom = 40;
    const QSize size(std::min(kWidth, avail.width()), std::min(kHeight, avail.height() - kTitleRoom));
    QPoint at = caller != nullptr ? caller->frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2)
                                  : avail.center() - QPoint(size.width() / 2, size.height() / 2);
    at.setX(std::clamp(at.x(), avail.left(), avail.right() + 1 - size.width()));
    at.setY(std::clamp(at.y(), avail.top() + kTitleRoom, avail.bottom() + 1 - size.height()));
    setGeometry(QRect(at, size));
}

CHelpViewer* CHelpViewer::Open(QWidget* caller, const char* path, const char* topic)
{
    auto file = std::make_unique<CChmFile>(path);
    std::vector<char> page;
    if (!file->Read(ObjectPath(QUrl(QString::fromUtf8(topic))), page)) {
        AfxMessageBox(kTextUnreadable);
        return nullptr;
    }
    CHelpViewer* viewer = FindOpen(caller, path);
    if (viewer == nullptr)
        viewer = new CHelpViewer(std::move(file), caller);
    viewer->ShowTopic(topic);
    return viewer;
}

const std::string& CHelpViewer::FilePath() const
{
    return m_pFile->m_strPath;
}

QVariant CHelpViewer::loadResource(int /*type*/, const QUrl& name)
{
    std::vector<char> content;
    if (!m_pFile->Read(ObjectPath(name), content))
        return {};
    return QByteArray(content.data(), static_cast<qsizetype>(content.size()));
}

void CHelpViewer::ShowTopic(const char* topic)
{
    // Relative addresses throughout: an absolute one with a scheme of its own
    // would make the browser hand the file's links to the desktop instead.
    setSource(QUrl(QString::fromUtf8(topic)));
    show();
    raise();
    activateWindow();
}

CHelpViewer* CHelpViewer::FindOpen(QWidget* caller, const char* path)
{
    if (caller == nullptr)
        return nullptr;
    for (CHelpViewer* viewer : caller->findChildren<CHelpViewer*>(Qt::FindDirectChildrenOnly)) {
        if (viewer->FilePath() == path)
            return viewer;
    }
    return nullptr;
}

std::string CHelpViewer::ObjectPath(const QUrl& name)
{
    const QString path = QDir::cleanPath(name.path(QUrl::FullyDecoded));
    return (path.startsWith('/') ? path : '/' + path).toStdString();
}

QWidget* HtmlHelpA(QWidget* hwndCaller, const char* pszFile, UINT uCommand, DWORD_PTR dwData)
{
    if (uCommand != HH_DISPLAY_TOPIC || pszFile == nullptr || dwData == 0)
        return nullptr;
    return CHelpViewer::Open(hwndCaller, pszFile, reinterpret_cast<const char*>(dwData));
}
