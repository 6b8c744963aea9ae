/*
 * Makes the unattended Interacao: messages become info lines in the debug log, prefixed by the
 * title when there is one, and progress is dropped.
 */
#include "foundation/Interacao.h"

#include <QDebug>

namespace tabrivo {

void InteracaoSilenciosa::Mensagem(const QString& texto, const QString& titulo, Icone) {
  qInfo().noquote() << (titulo.isEmpty() ? texto : titulo + QStringLiteral(": ") + texto);
}

Resposta InteracaoSilenciosa::Perguntar(const QString&, Botoes botoes, const QString&) {
  return botoes == Botoes::Ok ? Resposta::Ok : Resposta::Sim;
}

void InteracaoSilenciosa::Progresso(const QString&, qint64, qint64) {}

}  // namespace tabrivo
