#include "maintenance/PastasSemCliente.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "maintenance/ColacaoCodigos.h"

namespace tabrivo {

bool ExisteCliente(Ligacao& ligacao, const QString& nome) {
  return ObterTotal(ligacao, QStringLiteral("count(*)"), QStringLiteral("clientes"),
                    QStringLiteral("codcliente=?"), {nome})
             .toLongLong() > 0;
}

QStringList PlanosPorTerminar(Ligacao& ligacao) {
  // The work tables of each run: a renumbering and a compaction drop theirs when they end,
  // a merge of clients drops its staging copies (tmp_clientes first) and keeps its
  // mapping, every row of it converted.
  static const struct {
    const char* tabela;
    const QString& motivo;
  } kTabelas[] = {
      {"tmpcli", kMotivoRenumeracao},
      {"tmppro", kMotivoRenumeracao},
      {"tmpnumeracao", kMotivoRenumeracao},
      {"tmp_compactar_clientes", kMotivoCompactacao},
      {"tmp_compactar_processos", kMotivoCompactacao},
      {"tmp_compactar_caminhos", kMotivoCompactacao},
      {"tmp_compactar_estado", kMotivoCompactacao},
      {"tmp_clientes", kMotivoJuncao},
  };
  static const char* const kMapasJuncao[] = {"tmpclijc", "tmpprojc"};

  QVariantList nomes;
  for (const auto& t : kTabelas) nomes << QString::fromLatin1(t.tabela);
  for (const char* t : kMapasJuncao) nomes << QString::fromLatin1(t);
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select lower(table_name) from information_schema.tables where "
                                        "table_schema = database() and table_name in (") +
                             QStringLiteral("?,").repeated(nomes.size() - 1) + QStringLiteral("?)"),
                         nomes);
  QSet<QString> existentes;
  while (q.next()) existentes.insert(q.value(0).toString());

  QStringList motivos;
  auto acrescentar = [&motivos](const QString& m) {
    if (!motivos.contains(m)) motivos << m;
  };
  for (const auto& t : kTabelas)
    if (existentes.contains(QString::fromLatin1(t.tabela))) acrescentar(t.motivo);
  for (const char* t : kMapasJuncao)
    if (existentes.contains(QString::fromLatin1(t)) &&
        Executar(ligacao,
                 QStringLiteral("select 1 from %1 where convertido = 0 limit 1").arg(QLatin1String(t)))
            .next())
      acrescentar(kMotivoJuncao);
  return motivos;
}

namespace {

// The names being looked at, in a temporary table of this session, so that one statement
// compares them all with the client codes and the document paths.
const QString kTabelaNomes = QStringLiteral("tmp_pastas_raiz");
const Colacao kColacaoNomes{QStringLiteral("utf8mb4"), QStringLiteral("utf8mb4_bin")};

struct EstadoNome {
  bool cliente = false;     // a client has this code
  bool documentos = false;  // a document path points into a folder of this name
};

void LargarTabelaNomes(Ligacao& ligacao) {
  Executar(ligacao, QStringLiteral("drop temporary table if exists ") + kTabelaNomes);
}

std::vector<EstadoNome> Classificar(Ligacao& ligacao, const QStringList& nomes) {
  std::vector<EstadoNome> r(size_t(nomes.size()));
  if (nomes.isEmpty()) return r;
  LargarTabelaNomes(ligacao);
  Executar(ligacao, QStringLiteral("create temporary table ") + kTabelaNomes +
                        QStringLiteral(" (n int primary key, nome varchar(255) character set utf8mb4 "
                                       "collate utf8mb4_bin not null)"));
  try {
    std::vector<QVariantList> linhas;
    linhas.reserve(size_t(nomes.size()));
    for (qsizetype i = 0; i < nomes.size(); ++i) linhas.push_back({qint64(i), nomes[i]});
    InserirLinhas(ligacao, kTabelaNomes, QStringLiteral("(n,nome)"), linhas);

    // Each comparison takes the collation of the column it meets, so a name matches a code
    // or a path segment exactly when the database says they are equal (letter case and
    // trailing blanks aside, as the office's collation has it).
    const QString comoCliente = ComoColuna(
        QStringLiteral("p.nome"),
        LerColacao(ligacao, QStringLiteral("clientes"), QStringLiteral("codcliente")), kColacaoNomes);
    QString sql = QStringLiteral("select p.n, exists(select 1 from clientes c where c.codcliente = ") +
                  comoCliente + QStringLiteral(")");
    QVariantList valores;
    if (ExisteTabela(ligacao, QStringLiteral("arqdoc"))) {
      // Stored paths "Pendentes\<folder>\...": the segment after "Pendentes\", read once
      // for every path (the separator and the root bound, whatever the session's mode).
      const QString comoCaminho =
          ComoColuna(QStringLiteral("p.nome"),
                     LerColacao(ligacao, QStringLiteral("arqdoc"), QStringLiteral("caminho")), kColacaoNomes);
      sql += QStringLiteral(", ") + comoCaminho +
             QStringLiteral(
                 " in (select substring_index(substring(t.caminho, 11), ?, 1) from arqdoc t "
                 "where left(t.caminho, 10) = ?)");
      valores << QStringLiteral("\\") << QStringLiteral("Pendentes\\");
    } else {
      sql += QStringLiteral(", 0");
    }
    QSqlQuery q =
        Executar(ligacao, sql + QStringLiteral(" from ") + kTabelaNomes + QStringLiteral(" p"), valores);
    while (q.next()) {
      EstadoNome& e = r[size_t(q.value(0).toLongLong())];
      e.cliente = q.value(1).toLongLong() != 0;
      e.documentos = q.value(2).toLongLong() != 0;
    }
  } catch (...) {
    try {
      LargarTabelaNomes(ligacao);
    } catch (...) {
    }
    throw;
  }
  LargarTabelaNomes(ligacao);
  return r;
}

QString Motivo(const EstadoNome& e, const QStringList& planos) {
  QStringList motivos;
  if (e.cliente) motivos << kMotivoCliente;
  if (e.documentos) motivos << kMotivoDocumentos;
  return (motivos + planos).join(QStringLiteral("; "));
}

// Folders deleted after one reading of the rules: each reading goes once through the
// document paths.
constexpr qsizetype kPastasPorVerificacao = 200;

}  // namespace

PastaSemCliente MedirPasta(const QString& raiz, const QString& nome) {
  PastaSemCliente p;
  p.nome = nome;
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
  const QStringList nomes = fs.ListarSubpastas(raiz);
  const std::vector<EstadoNome> estados = Classificar(ligacao, nomes);
  const QStringList planos = PlanosPorTerminar(ligacao);
  std::vector<PastaSemCliente> r;
  for (qsizetype i = 0; i < nomes.size(); ++i) {
    const EstadoNome& e = estados[size_t(i)];
    if (e.cliente) continue;
    r.push_back(MedirPasta(raiz, nomes[i]));
    r.back().motivo = Motivo(e, planos);
  }
  return r;
}

bool RemoverPasta(SistemaFicheiros& fs, Interacao& interacao, const QString& raiz, const QString& nome) {
  try {
    fs.ApagarPastaSemSeguirLigacoes(SistemaFicheiros::Juntar(raiz, nome));
    return true;
  } catch (const ErroTabrivo& e) {
    interacao.Mensagem(e.Descricao());
    return false;
  }
}

ResultadoApagarPastas ApagarPastas(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                   const QString& raiz, const QStringList& nomes) {
  ResultadoApagarPastas r;
  for (qsizetype inicio = 0; inicio < nomes.size() && !r.cancelado; inicio += kPastasPorVerificacao) {
    const QStringList grupo = nomes.mid(inicio, kPastasPorVerificacao);
    const QStringList planos = PlanosPorTerminar(ligacao);
    if (!planos.isEmpty()) {
      for (const QString& nome : nomes.mid(inicio))
        r.recusadas.push_back({nome, planos.join(QStringLiteral("; "))});
      break;
    }
    const std::vector<EstadoNome> estados = Classificar(ligacao, grupo);
    for (qsizetype k = 0; k < grupo.size(); ++k) {
      if (interacao.Cancelado()) {
        r.cancelado = true;
        break;
      }
      const qsizetype i = inicio + k;
      interacao.Progresso(
          QStringLiteral("A apagar a pasta %1 (%2 de %3)").arg(nomes[i]).arg(i + 1).arg(nomes.size()), i,
          nomes.size());
      const QString motivo = Motivo(estados[size_t(k)], {});
      if (!motivo.isEmpty()) {
        r.recusadas.push_back({nomes[i], motivo});
        continue;
      }
      (RemoverPasta(fs, interacao, raiz, nomes[i]) ? r.apagadas : r.falhadas) << nomes[i];
    }
  }
  if (!r.recusadas.empty()) interacao.Mensagem(MensagemRecusadas(r.recusadas));
  return r;
}

QString MensagemRecusadas(const std::vector<std::pair<QString, QString>>& recusadas) {
  if (recusadas.size() == 1)
    return QStringLiteral("A pasta \"%1\" não foi apagada: %2.").arg(recusadas[0].first, recusadas[0].second);
  constexpr size_t kMostradas = 20;
  QString texto = QStringLiteral("Não foram apagadas %1 pastas, que têm de ficar:").arg(recusadas.size());
  for (size_t i = 0; i < recusadas.size() && i < kMostradas; ++i)
    texto += QStringLiteral("\n%1: %2").arg(recusadas[i].first, recusadas[i].second);
  if (recusadas.size() > kMostradas)
    texto += QStringLiteral("\n(e mais %1)").arg(recusadas.size() - kMostradas);
  return texto;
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
