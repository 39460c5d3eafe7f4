#include "platform/desktop/FolderChooserLinux.h"

#include <QFileDialog>
#include <QPromise>

#include <memory>

QFuture<std::optional<QString>> FolderChooserLinux::chooseFolder(const Request &request)
{
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();

    auto *dialog = new QFileDialog();
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    dialog->setWindowTitle(request.message);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (request.startFolder)
        dialog->setDirectory(*request.startFolder);

    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, promise](int result) {
        const QStringList chosen = dialog->selectedFiles();
        std::optional<QString> folder;
        if (result == QDialog::Accepted && !chosen.isEmpty() && !chosen.first().isEmpty())
            folder = chosen.first();
        promise->addResult(folder);
        promise->finish();
        dialog->deleteLater();
    });
    dialog->open();
    return promise->future();
}

FolderChooser &FolderChooser::system()
{
    static FolderChooserLinux chooser;
    return chooser;
}
