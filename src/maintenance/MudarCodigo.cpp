/*
 * Rewrites client and process codes in the database and the document paths that contain them.
 * MudarCodigoCliente and MudarCodigoProcesso check the table prefix and both codes, then walk the
 * column catalogue: path columns go through MudarCaminhosDocumentos, which swaps one path segment
 * in a single parameterised update, and every other column goes through Actualizar, which picks
 * the statement by column kind. PartesCaminho builds SQL expressions that split a stored path into
 * its segments for bulk rewrites.
 */
#include "maintenance/MudarCodigo.h"

#include <QRegularExpression>

#include "foundation/ErroTabrivo.h"
#include "foundation/SistemaFicheiros.h"
#include "foundation/modGlobais.h"

namespace tabrivo {

namespace {

using T = TipoCodigo;

// Root segment of every document path; with its backslash it is 10 characters, which sets the
// offsets used below.
const QString kPendentes = QStringLiteral("Pendentes");

// Length in characters, as the database counts them.
qint64 Caracteres(const QString& s) { return s.toUcs4().size(); }

// Conta columns store 'C' followed by the client code, so both sides are built with concat in SQL;
// Nota rows hold the code in chave beside the owning table name dono, so only that owner's rows
// change; any other column holds the code itself. Table and column names come from the catalogue
// and are quoted, while codes are bound as parameters.
void Actualizar(Ligacao& ligacao, const QString& prefixo, const CampoCodigo& c, const QString& antigo,
                const QString& novo, const char* dono) {
  // For example prefix "tmp_" and catalogue table "clientes" address tmp_clientes.
  const QString tabela = CitarNome(prefixo + QString::fromLatin1(c.tabela));
  if (c.tipo == T::Conta) {
    Executar(ligacao,
             QStringLiteral("update ") + tabela + QStringLiteral(" set ") + CitarNome(QString::fromLatin1(c.campo)) +
                 QStringLiteral("=concat('C', ?) where ") + CitarNome(QString::fromLatin1(c.campo)) +
                 QStringLiteral("=concat('C', ?)"),
             {novo, antigo});
    return;
  }
  if (c.tipo == T::Nota) {
    Executar(ligacao,
             QStringLiteral("update ") + tabela + QStringLiteral(" set chave=? where tabela=? and chave=?"),
             {novo, QString::fromLatin1(dono), antigo});
    return;
  }
  const QString campo = CitarNome(QString::fromLatin1(c.campo));
  Executar(ligacao,
           QStringLiteral("update ") + tabela + QStringLiteral(" set ") + campo +
               QStringLiteral("=? where ") + campo + QStringLiteral("=?"),
           {novo, antigo});
}

}  // namespace

// Needed because the prefix is pasted into table names and cannot be bound; the empty prefix
// passes, as the live tables need.
void VerificarPrefixoTabela(const QString& prefixo) {
  static const QRegularExpression valido(QStringLiteral("^[A-Za-z0-9_]*$"));
  if (!valido.match(prefixo).hasMatch())
    throw ErroTabrivo(QStringLiteral("Prefixo de tabela inválido: \"%1\"").arg(prefixo));
}

// Document paths use backslash separators whatever the platform: client 0001 gives Pendentes\0001.
QString CaminhoDocumentosCliente(const QString& cliente) { return kPendentes + QLatin1Char('\\') + cliente; }

QString CaminhoDocumentosProcesso(const QString& cliente, const QString& processo) {
  return CaminhoDocumentosCliente(cliente) + QLatin1Char('\\') + processo;
}

// For Pendentes\C1\P2\x.pdf: substring from 11 skips the 10 characters of "Pendentes\" and gives
// C1\P2\x.pdf; cliente is C1; depoisCliente starts at char_length(C1)+1 and is \P2\x.pdf; r3 drops
// its backslash giving P2\x.pdf; pasta is P2 and resto \x.pdf. A path ending at the client gives
// an empty depoisCliente.
PartesCaminhoSql PartesCaminho() {
  PartesCaminhoSql p;
  const QString r1 = QStringLiteral("substring(t.caminho, 11)");
  // '\\\\' in the C++ literal reaches SQL as '\\', one backslash when the session reads backslash
  // escapes.
  p.cliente = QStringLiteral("substring_index(") + r1 + QStringLiteral(", '\\\\', 1)");
  p.depoisCliente = QStringLiteral("substring(") + r1 + QStringLiteral(", char_length(") + p.cliente +
                    QStringLiteral(") + 1)");
  const QString r3 = QStringLiteral("substring(") + p.depoisCliente + QStringLiteral(", 2)");
  p.pasta = QStringLiteral("substring_index(") + r3 + QStringLiteral(", '\\\\', 1)");
  p.resto = QStringLiteral("substring(") + r3 + QStringLiteral(", char_length(") + p.pasta +
            QStringLiteral(") + 1)");
  return p;
}

// Example: prefixoAntigo Pendentes\C1 and prefixoNovo Pendentes\C9: left(caminho, 10) keeps the
// stored "Pendentes\", C9 follows, then substring(caminho, 13) keeps what lies after the 12 old
// characters, so Pendentes\C1\P\a.pdf becomes Pendentes\C9\P\a.pdf.
qint64 MudarCaminhosDocumentos(Ligacao& ligacao, const QString& prefixoAntigo, const QString& prefixoNovo,
                               const QString& prefixoTabela) {
  VerificarPrefixoTabela(prefixoTabela);
  const QString raiz = kPendentes + QLatin1Char('\\');
  // Both prefixes must start with the root because the update keeps the first Caracteres(raiz)
  // stored characters and replaces only what follows them.
  if (!prefixoAntigo.startsWith(raiz) || !prefixoNovo.startsWith(raiz))
    throw ErroTabrivo(QStringLiteral("Caminho de documentos inválido: \"%1\"").arg(prefixoAntigo));
  const QString comBarra = prefixoAntigo + QLatin1Char('\\');
  // The folder itself or anything below it, so "Pendentes\0001" never touches
  // "Pendentes\00012\...". Text compares as the database compares the codes; the
  // stored spelling of "Pendentes" is kept.
  return ExecutarAlteracao(
      ligacao,
      QStringLiteral("update ") + CitarNome(prefixoTabela + QStringLiteral("arqdoc")) +
          QStringLiteral(" set caminho = concat(left(caminho, ?), ?, substring(caminho, ?)) "
                         "where caminho = ? or left(caminho, ?) = ?"),
      {Caracteres(raiz), prefixoNovo.mid(raiz.size()), Caracteres(prefixoAntigo) + 1, prefixoAntigo,
       Caracteres(comBarra), comBarra});
}

// Columns are updated one statement at a time in catalogue order, the path column through
// MudarCaminhosDocumentos and every other through Actualizar with the owner "clientes".
void MudarCodigoCliente(Ligacao& ligacao, const QString& antigo, const QString& novo,
                        const QString& prefixoTabela, LogExecucao* log) {
  VerificarPrefixoTabela(prefixoTabela);
  // Both codes become segments of document paths, so they are checked as folder-name segments.
  SistemaFicheiros::VerificarSegmento(antigo);
  SistemaFicheiros::VerificarSegmento(novo);
  EscreverLogExecucao(log, QStringLiteral("Mudar cliente: codigoclienteantigo ==> codigoclientenovo"));
  for (const CampoCodigo& c : CamposCodigoCliente()) {
    if (c.tipo == T::Caminho)
      MudarCaminhosDocumentos(ligacao, CaminhoDocumentosCliente(antigo), CaminhoDocumentosCliente(novo),
                              prefixoTabela);
    else
      Actualizar(ligacao, prefixoTabela, c, antigo, novo, "clientes");
  }
}

void MudarCodigoProcesso(Ligacao& ligacao, const QString& antigo, const QString& novo,
                         const QString& prefixoTabela, const QString& clienteAntigo, const QString&, bool,
                         LogExecucao* log) {
  VerificarPrefixoTabela(prefixoTabela);
  SistemaFicheiros::VerificarSegmento(antigo);
  SistemaFicheiros::VerificarSegmento(novo);
  // Paths are keyed by the client code they hold now; when none is given it is read from processos
  // by the old process code before the loop rewrites any column.
  QString cliente = clienteAntigo;
  if (cliente.isEmpty())
    cliente = ObterValor(ligacao, QStringLiteral("codcliente"),
                         CitarNome(prefixoTabela + QStringLiteral("processos")),
                         QStringLiteral("codprocesso=?"), {antigo})
                  .toString();
  EscreverLogExecucao(log, QStringLiteral("Mudar processo: codigoprocessoantigo ==> codigoprocessonovo"));
  for (const CampoCodigo& c : CamposCodigoProcesso()) {
    if (c.tipo == T::Caminho) {
      // With no client code the paths are left as they are, since the process segment cannot be
      // located without its client segment.
      if (!cliente.isEmpty())
        MudarCaminhosDocumentos(ligacao, CaminhoDocumentosProcesso(cliente, antigo),
                                CaminhoDocumentosProcesso(cliente, novo), prefixoTabela);
    } else {
      Actualizar(ligacao, prefixoTabela, c, antigo, novo, "processos");
    }
  }
}

}  // namespace tabrivo
