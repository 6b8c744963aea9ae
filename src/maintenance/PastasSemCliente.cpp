#include "maintenance/PastasSemCliente.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "foundation/ErroTabrivo.h"

namespace tabrivo {

bool ExisteCliente(Ligacao& ligacao, const QString& nome) {
  return ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes"),
                    QStringLiteral("codcliente=?"), {nome})
             .toLongLong() > 0;
}

PastaSemCliente MedirPasta(const QString& raiz, const QString& nome) {
  PastaSemCliente p{nome};
  // nome is an entry of the root's own listing: reading it cannot leave the root.
  const QString caminho = QDir(raiz).filePath(nome);
  if (QFileInfo(caminho).isSymLink()) return p;
  QDirIterator it(caminho, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isSymLink()) continue;
    ++p.ficheiros;
    p.tamanho += info.size();
  }
  return p;
}

std::vector<PastaSemCliente> ListarPastasSemCliente(Ligacao& ligacao, const SistemaFicheiros& fs,
                                                    const QString& raiz) {
  if (!fs.ExistePasta(raiz)) throw ErroTabrivo(QStringLiteral("A pasta \"%1\" não existe.").arg(raiz));
  std::vector<PastaSemCliente> r;
  for (const QString& nome : fs.ListarSubpastas(raiz))
    if (!ExisteCliente(ligacao, nome)) r.push_back(MedirPasta(raiz, nome));
  return r;
}

bool RemoverPasta(SistemaFicheiros& fs, Interacao& interacao, const QString& raiz, const QString& nome) {
  try {
    const QString caminho = SistemaFicheiros::Juntar(raiz, nome);
    if (QFileInfo(caminho).isSymLink()) {
      if (!QFile::remove(caminho))
        throw ErroTabrivo(QStringLiteral("Não foi possível apagar a pasta \"%1\".").arg(caminho));
    } else {
      fs.ApagarPasta(caminho);
    }
    return true;
  } catch (const ErroTabrivo& e) {
    interacao.Mensagem(e.Descricao());
    return false;
  }
}

ResultadoApagarPastas ApagarPastas(SistemaFicheiros& fs, Interacao& interacao, const QString& raiz,
                                   const QStringList& nomes) {
  ResultadoApagarPastas r;
  for (qsizetype i = 0; i < nomes.size(); ++i) {
    if (interacao.Cancelado()) {
      r.cancelado = true;
      break;
    }
    interacao.Progresso(
        QStringLiteral("A apagar a pasta %1 (%2 de %3)").arg(nomes[i]).arg(i + 1).arg(nomes.size()), i,
        nomes.size());
    (RemoverPasta(fs, interacao, raiz, nomes[i]) ? r.apagadas : r.falhadas) << nomes[i];
  }
  return r;
}

QString FormatarTamanho(qint64 bytes) {
  if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
  const char* unidades[] = {"KB", "MB", "GB", "TB"};
  double valor = bytes / 1024.0;
  int u = 0;
  while (valor >= 1024.0 && u < 3) {
    valor /= 1024.0;
    ++u;
  }
  return QStringLiteral("%1 %2").arg(
      QString::number(valor, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')), QLatin1String(unidades[u]));
}

namespace {

QString Contagem(qint64 n, const char* singular, const char* plural) {
  return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? singular : plural));
}

}  // namespace

QString PerguntaApagar(const std::vector<PastaSemCliente>& pastas) {
  qint64 ficheiros = 0;
  qint64 tamanho = 0;
  for (const PastaSemCliente& p : pastas) {
    ficheiros += p.ficheiros;
    tamanho += p.tamanho;
  }
  return QStringLiteral("Vai apagar %1 com todo o seu conteúdo (%2, %3).\n\nConfirma?")
      .arg(Contagem(qint64(pastas.size()), "pasta", "pastas"), Contagem(ficheiros, "ficheiro", "ficheiros"),
           FormatarTamanho(tamanho));
}

}  // namespace tabrivo
