/*
 * Moves a selection of processes from an origin client to a destination client, renumbering each
 * into the destination's sequence. Planear reads the selection in code order and asks a Numerador
 * for a fresh destination base whenever the old base changes. It checks code lengths, clashing new
 * codes and folders already present, and it only counts rows per table, in chunks of 500 codes,
 * when asked. Processar plans without counts, then calls MoveProcesso for each process.
 * MoveProcesso moves the folder first, then updates the rows and document paths in one
 * transaction, moving the folder back if that transaction throws.
 */
#include "maintenance/JuntarProcessos.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

#include "foundation/ErroTabrivo.h"
#include "foundation/ProgressoTerminado.h"
#include "foundation/modGlobais.h"
#include "maintenance/CatalogoCodigos.h"
#include "maintenance/DigitosCodigos.h"
#include "maintenance/MudarCodigo.h"

namespace tabrivo::juntar {

namespace {

// Codes bound per "in (...)" list.
constexpr int kCodigosPorConsulta = 500;

// Characters, as the database counts them.
qint64 Caracteres(const QString& s) { return s.toUcs4().size(); }

// A text matched literally by "like ? escape '|'".
QString EscaparLike(const QString& texto) {
  QString r;
  r.reserve(texto.size() + 8);
  for (const QChar c : texto) {
    // Each of '|', '%' and '_' gets a '|' in front, so "a_b%" becomes "a|_b|%" and matches only
    // itself under escape '|'.
    if (c == QLatin1Char('|') || c == QLatin1Char('%') || c == QLatin1Char('_')) r += QLatin1Char('|');
    r += c;
  }
  return r;
}

// Only ASCII '0'-'9', the same set as the SQL digit list in Numerador; other Unicode digits do not
// count.
bool Digito(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Where the sequence of a code begins: after the client code and its ".", or, for a code
// that carries another client's code, after its first ".". -1 when there is none.
qsizetype InicioSequencia(const QString& cliente, const QString& codigo) {
  // Case-blind: for cliente "ABC", "abc.0012X" gives 4; "XYZ.0005" gives 4 through its first ".";
  // a code with no "." gives -1.
  const QString prefixo = cliente + QLatin1Char('.');
  if (codigo.startsWith(prefixo, Qt::CaseInsensitive)) return prefixo.size();
  const qsizetype ponto = codigo.indexOf(QLatin1Char('.'));
  return ponto < 0 ? -1 : ponto + 1;
}

// Hands out the destination's bases: after the sequence of the text maximum of the
// client's codes, skipping every sequence that a process code "cliente.<digits>..." of any
// client already has (the codes are unique across clients).
class Numerador {
 public:
  Numerador(Ligacao& ligacao, const QString& cliente)
      : cliente_(cliente), digitos_(LerDigitosCodigos(ligacao).processo) {
    const QString padrao = EscaparLike(cliente + QLatin1Char('.')) + QLatin1Char('%');
    // Text maximum of this client's codes whose character right after "cliente." is a digit; SQL
    // substring is 1-based, so for "ABC" the digit sits at 3 + 2 = 5.
    const QString maximo = Texto(ObterValor(
        ligacao, QStringLiteral("max(codprocesso)"), QStringLiteral("processos"),
        QStringLiteral("codcliente=? and codprocesso like ? escape '|' and "
                       "substring(codprocesso, ?, 1) in ('0','1','2','3','4','5','6','7','8','9')"),
        {cliente, padrao, Caracteres(cliente) + 2}));
    // A maximum such as "ABC.0041" gives 42; when it has no sequence, Sequencia returns -1,
    // clamped to 0, so numbering starts at 1.
    proximo_ = std::max<qint64>(Sequencia(cliente, maximo), 0) + 1;
    // Not filtered by codcliente: a code of any client that starts with "cliente." marks its
    // sequence as taken.
    QSqlQuery q = Executar(
        ligacao, QStringLiteral("select codprocesso from processos where codprocesso like ? escape '|'"),
        {padrao});
    while (q.next()) {
      const qint64 n = Sequencia(cliente, Texto(q.value(0)));
      if (n >= 0) ocupados_.insert(n);
    }
  }

  // Skips taken sequences and records the one it returns, so repeated calls on one Numerador never
  // hand out the same base twice.
  QString Proximo() {
    while (ocupados_.contains(proximo_)) ++proximo_;
    ocupados_.insert(proximo_);
    // For "ABC" with proximo_ 42 and four digits this gives "ABC.0042", and proximo_ becomes 43.
    return FormatarBase(cliente_, proximo_++, digitos_);
  }

 private:
  QString cliente_;
  int digitos_;
  qint64 proximo_ = 1;
  // Sequences used by existing codes plus every one already handed out.
  QSet<qint64> ocupados_;
};

struct Pastas {
  QString origem;            // the process folder, found without regard to case
  QString clienteDestino;    // the destination client folder (existing spelling, or as written)
  QString destino;           // where the folder goes
  QString destinoExistente;  // an existing entry that a case-blind file system would take for destino
};

Pastas CaminhosPastas(SistemaFicheiros& fs, const QString& raiz, const QString& origem,
                      const QString& processo, const QString& destino, const QString& novo) {
  // Every segment goes through VerificarSegmento before any path is built from it.
  for (const QString* c : {&origem, &processo, &destino, &novo}) SistemaFicheiros::VerificarSegmento(*c);
  Pastas p;
  p.origem = fs.Entrada(fs.Entrada(raiz, origem), processo);
  p.clienteDestino = fs.Entrada(raiz, destino);
  // destino keeps novo as written; only the client folder part is looked up by Entrada.
  p.destino = SistemaFicheiros::Juntar(p.clienteDestino, novo);
  const QString existente = fs.Entrada(p.clienteDestino, novo);
  // isSymLink is checked too because QFileInfo::exists is false for a dangling link, which would
  // still block the move.
  if (QFileInfo::exists(existente) || QFileInfo(existente).isSymLink()) p.destinoExistente = existente;
  return p;
}

[[noreturn]] void DestinoExiste(const QString& origem, const QString& destino) {
  throw ErroTabrivo(QStringLiteral("Não é possível mover a pasta \"%1\" para \"%2\": o destino já existe.")
                        .arg(origem, destino));
}

// "?,?,...,?" for n values.
QString Marcas(qsizetype n) { return QStringLiteral("?,").repeated(n - 1) + QLatin1Char('?'); }

// The plan; the rows per table only when asked (they cost a pass over each table).
PlanoJuntarProcessos Planear(Ligacao& ligacao, SistemaFicheiros& fs, const ParametrosJuntarProcessos& p,
                             bool contarLinhas) {
  SistemaFicheiros::VerificarSegmento(p.origem);
  SistemaFicheiros::VerificarSegmento(p.destino);
  // Built before anything is read, so bad segments are met before any query runs.
  const Condicao condicao = GetMascara(p.origem, p.inicial, p.final, p.mascara);

  PlanoJuntarProcessos plano;
  QStringList comPastaNoDestino;  // old codes whose folder will be at the new place
  {
    // Reading the numbering before the selection means the bases handed out skip every code
    // present now.
    Numerador numerador(ligacao, p.destino);
    QSqlQuery q = Executar(ligacao,
                           QStringLiteral("select codprocesso from processos where codcliente=? ") +
                               condicao.sql + QStringLiteral(" order by codprocesso"),
                           QVariantList{p.origem} + condicao.valores);
    QString baseAnterior, baseNova;
    bool primeiro = true;
    QHash<QString, QString> novos;  // key of the new code -> old code
    const int maximo = ComprimentoMaximoCodigo(ligacao, TipoCodigo::Processo);
    while (q.next()) {
      const QString antigo = Texto(q.value(0));
      const PartesCodigo partes = SepararCodigo(p.origem, antigo);
      // Consecutive rows that share an old base share one new base: with next base DST.0042,
      // ORI.0003, ORI.0003A and ORI.0004 become DST.0042, DST.0042A and DST.0043.
      if (primeiro || partes.base != baseAnterior) {
        baseNova = numerador.Proximo();
        baseAnterior = partes.base;
        primeiro = false;
      }
      const QString novo = baseNova + partes.sufixo;
      VerificarComprimentoCodigo(novo, maximo);
      // Two old codes whose new codes share a ChaveCodigo key stop the plan with an error naming
      // both.
      const auto repetido = novos.constFind(ChaveCodigo(novo));
      if (repetido != novos.cend())
        throw ErroTabrivo(QStringLiteral("Os processos %1 e %2 ficariam com o mesmo código %3.")
                              .arg(repetido.value(), antigo, novo));
      novos.insert(ChaveCodigo(novo), antigo);

      const Pastas pastas = CaminhosPastas(fs, p.raizDocumentos, p.origem, antigo, p.destino, novo);
      // An existing origin folder with something already at the destination is refused, as in
      // MoveProcesso.
      if (fs.ExistePasta(pastas.origem)) {
        if (!pastas.destinoExistente.isEmpty()) DestinoExiste(pastas.origem, pastas.destinoExistente);
        plano.pastas << pastas.origem + QStringLiteral(" -> ") + pastas.destino;
        comPastaNoDestino << antigo;
      } else if (fs.ExistePasta(pastas.destinoExistente)) {
        comPastaNoDestino << antigo;  // moved by a run that stopped before its rows
      }
      // Every selected process is listed, whether or not it has a folder.
      plano.processos.push_back({antigo, novo});
    }
  }
  // Processar passes false and uses only processos and pastas.
  if (!contarLinhas) return plano;

  QStringList antigos;
  for (const LinhaPlano& l : plano.processos) antigos << l.antigo;
  // Binds antes first and then at most kCodigosPorConsulta codes per query, so the placeholders
  // stay in order; an empty list runs no query and gives 0.
  auto contar = [&](const QStringList& codigos, const QString& consulta, const QVariantList& antes) {
    qint64 n = 0;
    for (qsizetype i = 0; i < codigos.size(); i += kCodigosPorConsulta) {
      const QStringList parte = codigos.mid(i, kCodigosPorConsulta);
      QVariantList valores = antes;
      for (const QString& c : parte) valores << c;
      QSqlQuery q = Executar(ligacao, consulta + Marcas(parte.size()) + QLatin1Char(')'), valores);
      if (q.next()) n += q.value(0).toLongLong();
    }
    return n;
  };
  const QSet<QString> existentes = TabelasExistentes(ligacao);
  for (const TabelaCodigos* t : TabelasProcessoMovido()) {
    const QString tabela = t->Nome();
    // Catalogue tables the installation lacks are left out of the plan, as MoverLinhasProcesso
    // skips them.
    if (!existentes.contains(tabela)) continue;
    plano.linhas.push_back({tabela, contar(antigos,
                                           QStringLiteral("select count(*) from ") + CitarNome(tabela) +
                                               QStringLiteral(" where codprocesso in ("),
                                           {})});
  }
  if (existentes.contains(QStringLiteral("popups")))
    plano.linhas.push_back(
        {QStringLiteral("popups"),
         contar(antigos, QStringLiteral("select count(*) from popups where tabela = 'processos' and chave in ("), {})});
  // The paths "Pendentes\origin\process" and below, as MudarCaminhosDocumentos finds them.
  const QString raizCaminhos = CaminhoDocumentosCliente(p.origem) + QLatin1Char('\\');
  // Counts paths whose first segment after the client root is an old code with its folder at the
  // new place; for "Pendentes\ORI\ORI.0003\a.pdf", substring_index gives "ORI.0003".
  plano.linhas.push_back(
      {QStringLiteral("arqdoc.caminho"),
       contar(comPastaNoDestino,
              QStringLiteral("select count(*) from arqdoc where left(caminho, ?) = ? and "
                             "substring_index(substring(caminho, ?), ?, 1) in ("),
              {Caracteres(raizCaminhos), raizCaminhos, Caracteres(raizCaminhos) + 1, QStringLiteral("\\")})});
  return plano;
}

}  // namespace

// The sequence number right after "cliente." in codigo; -1 when the code has none there.
qint64 Sequencia(const QString& cliente, const QString& codigo) {
  const QString prefixo = cliente + QLatin1Char('.');
  if (!codigo.startsWith(prefixo, Qt::CaseInsensitive)) return -1;
  // For "ABC.0012X", fim stops at 'X' and the result is 12; "ABC.X" has no digits and gives -1.
  qsizetype fim = prefixo.size();
  while (fim < codigo.size() && Digito(codigo[fim])) ++fim;
  if (fim == prefixo.size()) return -1;
  bool ok = false;
  // Too many digits to fit make ok false, which also gives -1.
  const qint64 n = codigo.mid(prefixo.size(), fim - prefixo.size()).toLongLong(&ok);
  return ok ? n : -1;
}

QString FormatarBase(const QString& cliente, qint64 sequencia, int digitos) {
  // rightJustified pads but never truncates: sequence 12 with 4 digits gives "ABC.0012", and 12345
  // gives "ABC.12345".
  return cliente + QLatin1Char('.') + QString::number(sequencia).rightJustified(digitos, QLatin1Char('0'));
}

Condicao GetMascara(const QString& cliente, const QString& inicial, const QString& final,
                    const QString& mascara) {
  const QString i = inicial.trimmed(), f = final.trimmed(), m = mascara.trimmed();
  QStringList partes;
  Condicao c;
  if (!i.isEmpty()) {
    // The bounds are compared as text with the client prefix added: inicial "0001" and final
    // "0023Z" select "ORI.0001" to "ORI.0023Z".
    partes << QStringLiteral("codprocesso>=?");
    c.valores << cliente + QLatin1Char('.') + i;
  }
  if (!f.isEmpty()) {
    partes << QStringLiteral("codprocesso<=?");
    c.valores << cliente + QLatin1Char('.') + f;
  }
  if (!m.isEmpty()) {
    // The person's own pattern, on the whole code.
    partes << QStringLiteral("codprocesso like ?");
    // Unlike the bounds, the pattern gets no prefix and no escaping.
    c.valores << m;
  }
  if (!partes.isEmpty())
    c.sql = QStringLiteral(" and (") + partes.join(QStringLiteral(" and ")) + QStringLiteral(") ");
  return c;
}

Contadores ContarProcessos(Ligacao& ligacao, const QString& cliente, const Condicao& condicao) {
  QSqlQuery q = Executar(ligacao,
                         QStringLiteral("select count(*), min(codprocesso), max(codprocesso) from processos "
                                        "where codcliente=?") +
                             condicao.sql,
                         QVariantList{cliente} + condicao.valores);
  Contadores c;
  // count(*) always yields one row; with no match total is 0 and the min and max are whatever
  // Texto makes of NULL.
  if (q.next()) {
    c.total = q.value(0).toLongLong();
    c.minimo = Texto(q.value(1));
    c.maximo = Texto(q.value(2));
  }
  return c;
}

QString TextoContadores(const Contadores& c) {
  // minimo and maximo are not used when total is 0.
  if (c.total == 0) return QStringLiteral("O Cliente não tem processos.");
  return QStringLiteral("Processos:") + QString::number(c.total) + QStringLiteral(" ( ") + c.minimo +
         QStringLiteral(" a ") + c.maximo + QStringLiteral(" ) ");
}

std::vector<std::pair<QString, QString>> ListarClientes(Ligacao& ligacao) {
  std::vector<std::pair<QString, QString>> r;
  QSqlQuery q =
      Executar(ligacao, QStringLiteral("select CodCliente, Nome from clientes order by CodCliente"));
  while (q.next()) r.emplace_back(Texto(q.value(0)), Texto(q.value(1)));
  return r;
}

std::pair<QString, QString> VerificarClientes(Ligacao& ligacao, const QString& origem,
                                              const QString& destino) {
  if (origem.isEmpty()) throw ErroTabrivo(QStringLiteral("Tem de escolher o cliente origem."));
  if (destino.isEmpty()) throw ErroTabrivo(QStringLiteral("Tem de escolher o cliente destino."));
  const QString mesmos = QStringLiteral("Os dois clientes não podem ser os mesmos.");
  // This first check compares the codes as typed.
  if (origem == destino) throw ErroTabrivo(mesmos);
  // Returns the code spelled as the table stores it, raising when no row matches.
  auto guardado = [&ligacao](const QString& codigo) {
    QSqlQuery q =
        Executar(ligacao, QStringLiteral("select codcliente from clientes where codcliente=?"), {codigo});
    if (!q.next()) throw ErroTabrivo(QStringLiteral("O cliente \"%1\" não existe.").arg(codigo));
    return Texto(q.value(0));
  };
  std::pair<QString, QString> r{guardado(origem), guardado(destino)};
  // Catches two typed codes that differ but that the lookup resolves to the same stored client.
  if (r.first == r.second) throw ErroTabrivo(mesmos);
  return r;
}

PartesCodigo SepararCodigo(const QString& cliente, const QString& codigo) {
  const qsizetype inicio = InicioSequencia(cliente, codigo);
  // Without a place where the sequence begins, the whole code is the base and the suffix is empty.
  if (inicio < 0) return {codigo, {}};
  qsizetype fim = inicio;
  while (fim < codigo.size() && Digito(codigo[fim])) ++fim;
  if (fim == inicio) return {codigo, {}};
  // "ORI.0003 A" splits into base "ORI.0003" and suffix "A"; the trim drops the space.
  return {codigo.left(fim), codigo.mid(fim).trimmed()};
}

QString ProximoProcesso(Ligacao& ligacao, const QString& cliente) {
  // Each call builds a new Numerador, so two calls with no new row in between return the same
  // base.
  return Numerador(ligacao, cliente).Proximo();
}

void MoveProcesso(Ligacao& ligacao, SistemaFicheiros& fs, const QString& raizDocumentos,
                  const QString& origem, const QString& processo, const QString& destino,
                  const QString& novo) {
  const Pastas pastas = CaminhosPastas(fs, raizDocumentos, origem, processo, destino, novo);
  EscreverLog(QStringLiteral("Mover processo ") + processo + QStringLiteral(" --> ") + novo);

  // The folder first: if the run stops before the rows, the process is still in the
  // origin and a new run finds its folder already in place.
  bool movida = false;
  if (fs.ExistePasta(pastas.origem)) {
    // Same refusal as in Planear, checked again at move time.
    if (!pastas.destinoExistente.isEmpty()) DestinoExiste(pastas.origem, pastas.destinoExistente);
    // The destination client folder is created before the move.
    fs.CriarPasta(pastas.clienteDestino);
    fs.MoverPasta(pastas.origem, pastas.destino);
    movida = true;
  }
  // Also true when an earlier run moved the folder but stopped before the rows, so its document
  // paths are still changed.
  const bool pastaNoDestino = movida || fs.ExistePasta(pastas.destinoExistente);

  try {
    EmTransacao(ligacao, [&] {
      // The table list is read inside the transaction and passed on, one lookup per process.
      MoverLinhasProcesso(ligacao, TabelasExistentes(ligacao), origem, processo, destino, novo);
      if (pastaNoDestino)
        MudarCaminhosDocumentos(ligacao, CaminhoDocumentosProcesso(origem, processo),
                                CaminhoDocumentosProcesso(destino, novo));
      return true;
    });
  } catch (...) {
    // The rows stayed with the origin: so does the folder.
    if (movida) {
      try {
        // A failure while moving back is swallowed so the original error is the one rethrown.
        fs.MoverPasta(pastas.destino, pastas.origem);
      } catch (...) {
      }
    }
    throw;
  }
}

void MoverLinhasProcesso(Ligacao& ligacao, const QSet<QString>& tabelas, const QString& origem,
                         const QString& processo, const QString& destino, const QString& novo) {
  for (const TabelaCodigos* t : TabelasProcessoMovido()) {
    const QString nome = t->Nome();
    if (!tabelas.contains(nome)) continue;
    QString sets;
    QVariantList valores;
    // For origem "ORI" and destino "DST", "CORI" becomes "CDST"; any other account value is
    // written back unchanged.
    if (const ColunaCodigo* conta = t->Coluna(TipoCodigo::Conta)) {
      // Only the origin client's account follows; an entry on another account stays.
      const QString campo = CitarNome(QString::fromLatin1(conta->campo));
      sets += campo + QStringLiteral(" = case when ") + campo + QStringLiteral(" = concat('C', ?) then concat('C', ?) else ") +
              campo + QStringLiteral(" end, ");
      valores << origem << destino;
    }
    sets += QStringLiteral("codprocesso=?");
    valores << novo;
    if (t->Tem(TipoCodigo::Cliente)) {
      sets += QStringLiteral(",codcliente=?");
      valores << destino;
    }
    // The values follow the placeholders: origem and destino for the account case, novo, destino
    // for codcliente, then the old code in the where clause.
    valores << processo;
    Executar(ligacao, QStringLiteral("update ") + CitarNome(nome) + QStringLiteral(" set ") + sets +
                          QStringLiteral(" where codprocesso=?"),
             valores);
  }
  if (tabelas.contains(QStringLiteral("popups")))
    Executar(ligacao, QStringLiteral("update popups set chave=? where tabela='processos' and chave=?"), {novo, processo});
}

qint64 PlanoJuntarProcessos::TotalLinhas() const {
  qint64 n = 0;
  // Sums every entry of linhas, the arqdoc.caminho count included.
  for (const auto& [campo, linhas] : linhas) n += linhas;
  return n;
}

QString PlanoJuntarProcessos::Resumo() const {
  return QStringLiteral("Processos a mover: %1\nLinhas a mudar: %2\nPastas a mover: %3")
      .arg(processos.size())
      .arg(TotalLinhas())
      .arg(pastas.size());
}

PlanoJuntarProcessos Simular(Ligacao& ligacao, SistemaFicheiros& fs, const ParametrosJuntarProcessos& p) {
  // The dry run asks for the row counts that Processar skips.
  return Planear(ligacao, fs, p, true);
}

ResultadoJuntarProcessos Processar(Ligacao& ligacao, SistemaFicheiros& fs, Interacao& interacao,
                                   const ParametrosJuntarProcessos& p) {
  // A long run must not hold locks on rows it only reads.
  Executar(ligacao, QStringLiteral("set session transaction isolation level read committed"));
  ResultadoJuntarProcessos r;
  // Any refusal of the plan is raised here, before any folder or row changes.
  r.plano = Planear(ligacao, fs, p, false);
  const qint64 total = static_cast<qint64>(r.plano.processos.size());
  QString baseAnterior;
  for (const LinhaPlano& linha : r.plano.processos) {
    // The base is recomputed from the old code so it can be compared with the previous line's.
    const QString base = SepararCodigo(p.origem, linha.antigo).base;
    // A process and its suffixes move together, so a run continued later gives them one base.
    if (r.movidos > 0 && base != baseAnterior && interacao.Cancelado()) {
      r.cancelado = true;
      return r;
    }
    baseAnterior = base;
    interacao.Progresso(QStringLiteral("A mover o processo ") + linha.antigo + QStringLiteral(" para ") +
                            linha.novo + QStringLiteral(" (") + QString::number(r.movidos + 1) +
                            QStringLiteral(" de ") + QString::number(total) + QLatin1Char(')'),
                        r.movidos, total);
    // An error here propagates out; the processes moved earlier stay moved and movidos counts
    // them.
    MoveProcesso(ligacao, fs, p.raizDocumentos, p.origem, linha.antigo, p.destino, linha.novo);
    ++r.movidos;
  }
  // Reached only after every planned process has moved.
  ProgressoTerminado(interacao, QStringLiteral("Processos movidos (%1 de %1)").arg(total), total);
  return r;
}

}  // namespace tabrivo::juntar
