#include "maintenance/MudarPasta.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/ErroTabrivo.h"
#include "foundation/modGlobais.h"

namespace tabrivo {

namespace {

const QString kGeral = QStringLiteral("GERAL");

void ResolverRaizes(QString& origem, const QString& destino, const QString& omissao, QString& d) {
  d = destino.isEmpty() ? omissao : SistemaFicheiros::CaminhoLocal(destino);
  if (origem.isEmpty()) origem = d;
}

// base/segmento, using an existing entry of another letter case when there is one.
QString Entrada(SistemaFicheiros& fs, const QString& base, const QString& segmento) {
  SistemaFicheiros::VerificarSegmento(segmento);
  return fs.Entrada(SistemaFicheiros::CaminhoLocal(base), segmento);
}


void Transferir(SistemaFicheiros& fs, const QString& d1, const QString& d2, bool mover) {
  if (mover)
    fs.MoverPasta(d1, d2);
  else
    fs.CopiarPasta(d1, d2, true);
}

// Inside a client's folder (old code a): makes sure the client folder exists under the
// destination root, then carries the source's subfolder nome to novo, when it exists.
void TransferirNaPastaCliente(SistemaFicheiros& fs, const QString& a, const QString& nome,
                              const QString& novo, QString& raizOrigem, const QString& raizDestino,
                              const QString& raizOmissao, bool mover, LogExecucao* log) {
  QString d;
  ResolverRaizes(raizOrigem, raizDestino, raizOmissao, d);
  // Folders are made below an existing root only: a mistyped root must not become a new
  // tree. Asked once per run (this is called for every process); the client's folder is
  // made without its parents, so a root gone in the meantime still stops the run here.
  if (!fs.ExistePastaLembrada(d)) VerificarRaizDocumentos(fs, d);
  const QString pastaCliente = Entrada(fs, d, a);
  if (!fs.ExistePastaLembrada(pastaCliente)) fs.CriarSubpasta(pastaCliente);
  const QString clienteOrigem = raizOrigem == d ? pastaCliente : Entrada(fs, raizOrigem, a);
  const QString d1 = Entrada(fs, clienteOrigem, nome);
  // Most processes have no folder: the client folder's listing says so without asking.
  if (!fs.TalvezNaPasta(clienteOrigem, nome) || !fs.ExistePasta(d1)) return;
  const QString d2 = Entrada(fs, pastaCliente, novo);
  EscreverLogExecucao(log, QStringLiteral("Mudar pasta processo: d1:") + QDir::toNativeSeparators(d1) +
                               QStringLiteral(" d2:") + QDir::toNativeSeparators(d2));
  Transferir(fs, d1, d2, mover);
}

}  // namespace

void VerificarRaizDocumentos(const SistemaFicheiros& fs, const QString& raiz) {
  if (!fs.ExistePasta(raiz))
    throw ErroTabrivo(QStringLiteral("A pasta de documentos \"%1\" não existe.").arg(QDir::toNativeSeparators(raiz)));
}

QString SemZ(const QString& codigo) { return codigo.startsWith(QLatin1Char('z')) ? codigo.mid(1) : codigo; }

bool ExisteDirectoria(const QString& caminho) {
  if (caminho.isEmpty()) return false;
  const QString nome = QFileInfo(caminho).fileName();
  if (nome == QLatin1String(".") || nome == QLatin1String("..")) return false;
  return QFileInfo::exists(caminho);
}

void MudarPastaGeral(SistemaFicheiros& fs, const QString&, const QString&, const QString& cliente,
                     const QString&, QString& raizOrigem, const QString& raizDestino, bool mover,
                     const QString& raizOmissao, LogExecucao* log) {
  const QString a = SemZ(cliente);
  SistemaFicheiros::VerificarSegmento(a);
  EscreverLogExecucao(log, QStringLiteral("Mudar pasta Geral"));
  TransferirNaPastaCliente(fs, a, kGeral, kGeral, raizOrigem, raizDestino, raizOmissao, mover, log);
}

void MudarPastaProcesso(SistemaFicheiros& fs, const QString& processoAntigo, const QString& processoNovo,
                        const QString& cliente, const QString&, QString& raizOrigem,
                        const QString& raizDestino, bool mover, const QString& raizOmissao, LogExecucao* log) {
  const QString a = SemZ(cliente);
  const QString b = SemZ(processoAntigo);
  SistemaFicheiros::VerificarSegmento(a);
  SistemaFicheiros::VerificarSegmento(b);
  SistemaFicheiros::VerificarSegmento(processoNovo);
  EscreverLogExecucao(log, QStringLiteral("Mudar pasta processo: codprocesso1 ==> codprocesso2"));
  TransferirNaPastaCliente(fs, a, b, processoNovo, raizOrigem, raizDestino, raizOmissao, mover, log);
}

void MudarPastaCliente(SistemaFicheiros& fs, const QString& clienteAntigo, const QString& clienteNovo,
                       QString& raizOrigem, const QString& raizDestino, bool mover,
                       const QString& raizOmissao, LogExecucao* log) {
  const QString a = SemZ(clienteAntigo);
  SistemaFicheiros::VerificarSegmento(a);
  SistemaFicheiros::VerificarSegmento(clienteNovo);
  EscreverLogExecucao(log, QStringLiteral("Mudar pasta cliente: codcliente1 ==> codcliente2"));
  QString d;
  ResolverRaizes(raizOrigem, raizDestino, raizOmissao, d);
  // Folders are made below an existing root only: a mistyped root must not become a new tree.
  VerificarRaizDocumentos(fs, d);
  const QString d1 = Entrada(fs, raizOrigem, a);
  if (!fs.ExistePasta(d1)) return;
  const QString d2 = Entrada(fs, d, clienteNovo);
  EscreverLogExecucao(log, QStringLiteral("Mudar pasta cliente: d1:") + QDir::toNativeSeparators(d1) +
                               QStringLiteral(" d2:") + QDir::toNativeSeparators(d2));
  Transferir(fs, d1, d2, mover);
}

}  // namespace tabrivo
