/*
 * Shows the person's messages and questions as modal message boxes over the window held in
 * janela_. If that window is gone, the box has no parent. The shared Icone, Botoes and Resposta
 * values are mapped to and from Qt's own. Progresso only runs pending events, so a run on the GUI
 * thread still repaints and takes input.
 */
#include "foundation/ui/InteracaoJanela.h"

#include <QApplication>
#include <QMessageBox>

namespace tabrivo {

namespace {

QMessageBox::Icon IconeQt(Icone icone) {
  switch (icone) {
    case Icone::Informacao:
      return QMessageBox::Information;
    case Icone::Aviso:
      return QMessageBox::Warning;
    case Icone::Erro:
      return QMessageBox::Critical;
    case Icone::Pergunta:
      return QMessageBox::Question;
    case Icone::Nenhum:
      break;
  }
  // Icone::Nenhum leaves the switch here, as does any value outside the enum.
  return QMessageBox::NoIcon;
}

}  // namespace

void InteracaoJanela::Mensagem(const QString& texto, const QString& titulo, Icone icone) {
  QMessageBox caixa(IconeQt(icone), titulo, texto, QMessageBox::Ok, janela_.data());
  caixa.exec();
}

Resposta InteracaoJanela::Perguntar(const QString& texto, Botoes botoes, const QString& titulo) {
  // Botoes::Ok, and any value not tested below, keeps the single Ok button.
  QMessageBox::StandardButtons b = QMessageBox::Ok;
  if (botoes == Botoes::SimNao) b = QMessageBox::Yes | QMessageBox::No;
  if (botoes == Botoes::SimNaoCancelar) b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
  QMessageBox caixa(QMessageBox::Question, titulo, texto, b, janela_.data());
  switch (caixa.exec()) {
    case QMessageBox::Yes:
      return Resposta::Sim;
    case QMessageBox::No:
      return Resposta::Nao;
    case QMessageBox::Cancel:
      return Resposta::Cancelar;
    default:
      // Reached for the Ok button or any other result: with Botoes::Ok it reads as Ok, otherwise
      // as Cancelar.
      return botoes == Botoes::Ok ? Resposta::Ok : Resposta::Cancelar;
  }
}

// The line and counts are ignored; without processEvents, a long loop on the GUI thread would
// freeze the window until it ended.
void InteracaoJanela::Progresso(const QString&, qint64, qint64) { QApplication::processEvents(); }

}  // namespace tabrivo
