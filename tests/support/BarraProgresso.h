#pragma once

// The progress bar as a person sees it: in the command line's progress lines and in the
// window's progress dialog.

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>

namespace tabrivo::teste {

// The last counted progress in a command's standard error ("... [n/m, p%]"), as "n/m p%";
// empty when there is none.
inline QString UltimaBarra(const QString& erros) {
  static const QRegularExpression re(QStringLiteral("\\[(\\d+)/(\\d+), (-?\\d+)%\\]$"),
                                     QRegularExpression::MultilineOption);
  QString r;
  for (auto it = re.globalMatch(erros); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    r = m.captured(1) + QLatin1Char('/') + m.captured(2) + QLatin1Char(' ') + m.captured(3) + QLatin1Char('%');
  }
  return r;
}

// Watches the progress dialog of the runs a window starts while this object lives: the last
// value its bar showed, and the bar's maximum then. The dialog is looked for on every turn
// of the event loop, so a run that ends quickly is still seen.
class BarraProgresso : public QObject {
 public:
  BarraProgresso() {
    procurar_.setInterval(0);
    connect(&procurar_, &QTimer::timeout, this, &BarraProgresso::Procurar);
    procurar_.start();
  }

  int valor = -1;
  int maximo = -1;

 private:
  void Procurar() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* dialogo = qobject_cast<QProgressDialog*>(w);
      if (dialogo == nullptr || dialogo->objectName() != QLatin1String("dlgProgresso") || vistos_.contains(dialogo))
        continue;
      vistos_.insert(dialogo);
      auto* barra = dialogo->findChild<QProgressBar*>();
      if (barra == nullptr) continue;
      auto ler = [this, b = QPointer<QProgressBar>(barra)] {
        if (!b) return;
        valor = b->value();
        maximo = b->maximum();
      };
      connect(barra, &QProgressBar::valueChanged, this, ler);
      ler();
    }
  }

  QTimer procurar_;
  QSet<QObject*> vistos_;
};

}  // namespace tabrivo::teste
