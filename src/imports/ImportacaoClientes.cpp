// The clients step of the PRIMAVERA import and the client look-up of the document steps.
#include <QSqlRecord>

#include "foundation/ErroTabrivo.h"
#include "imports/ImportacaoInterno.h"
#include "imports/clsQuery.h"

namespace tabrivo::primavera {

namespace {

// An empty text is not a number, so it never feeds toLongLong or Formatar.
bool SoDigitos(const QString& s) {
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// At least five digits, with leading zeros ("00000"): 42 gives 00042, 0000042 too.
QString Formatar(const QString& digitos) {
  QString s = digitos;
  while (s.size() > 1 && s.startsWith(QLatin1Char('0'))) s.remove(0, 1);
  return s.rightJustified(5, QLatin1Char('0'));
}

const QString kEscolherCampo = QStringLiteral("Escolher campo para guardar o código do cliente");

}  // namespace

QStringList CamposClientes(Ligacao& produto) {
  // The first choice means "store nothing". CampoCodigoAntigo turns it back into an empty field
  // name.
  QStringList r{QStringLiteral("<Não guardar>")};
  QSqlQuery q = Executar(produto,
                         QStringLiteral("select column_name from information_schema.columns where "
                                        "table_schema = database() and table_name = ? order by column_name"),
                         {QStringLiteral("clientes")});
  while (q.next()) r << Texto(q.value(0));
  return r;
}

QString CampoCodigoAntigo(const QString& escolha) {
  // Any choice starting with '<' is taken as the placeholder, not as a column.
  return escolha.startsWith(QLatin1Char('<')) ? QString() : escolha;
}

namespace interno {

// The column index is looked up once per name and cached. A name the result set lacks throws, with
// the table in the message.
QVariant Leitor::operator()(const QString& coluna) {
  auto it = indices_.constFind(coluna);
  if (it == indices_.cend()) {
    const int i = q_.record().indexOf(coluna);
    if (i < 0)
      throw ErroTabrivo(QStringLiteral("A tabela %1 da base de dados PRIMAVERA não tem a coluna %2.")
                            .arg(tabela_, coluna));
    it = indices_.insert(coluna, i);
  }
  return q_.value(*it);
}

QVariant Leitor::Numero(const QString& coluna) {
  const QVariant v = (*this)(coluna);
  // Null stays a null QVariant. Only non-null values that are not numbers throw.
  if (v.isNull()) return QVariant();
  const std::optional<Decimal> d = Decimal::DeVariant(v);
  if (!d)
    throw ErroTabrivo(QStringLiteral("A coluna %1 da tabela %2 da base de dados PRIMAVERA tem um valor que não é um "
                                     "número: \"%3\".")
                          .arg(coluna, tabela_, v.toString()));
  return QVariant::fromValue(*d);
}

// Reads every existing client once. It collects the code keys for ExisteCodigo, the largest
// all-digit code for numbering, and, when a field was chosen, the map from old code to current
// code.
Clientes::Clientes(Ligacao& produto, const ParametrosImportacaoPrimavera& p) : p_(p) {
  if (!p.campoClientes.isEmpty()) campo_ = NomeCampo(produto, QStringLiteral("clientes"), p.campoClientes);
  QSqlQuery q = Executar(produto, campo_.isEmpty() ? QStringLiteral("select codcliente, null from clientes")
                                                   : QStringLiteral("select codcliente, ") + campo_ +
                                                         QStringLiteral(" from clientes"));
  while (q.next()) {
    const QString codigo = Texto(q.value(0));
    codigos_.insert(ChaveCodigo(codigo));
    // Fewer than 19 digits keeps toLongLong within qint64.
    if (SoDigitos(codigo) && codigo.size() < 19) maiorNumero_ = std::max(maiorNumero_, codigo.toLongLong());
    if (!q.value(1).isNull()) {
      const QString antigo = ChaveCodigo(Texto(q.value(1)));
      // With duplicate old codes, the first row read wins.
      if (!porCodigoAntigo_.contains(antigo)) porCodigoAntigo_.insert(antigo, codigo);
    }
  }
}

QString Clientes::GetCodCliente(const QString& codigoPrimavera) const {
  if (campo_.isEmpty()) throw ErroTabrivo(kEscolherCampo);
  // Not found: the empty text (never Null, which would be written as null).
  return porCodigoAntigo_.value(ChaveCodigo(CodigoAntigo(codigoPrimavera)), QStringLiteral(""));
}

QString Clientes::ProximoCliente(const QString& codigoPrimavera) const {
  // The PRIMAVERA number is kept only when it is all digits, and again after the prefix is
  // stripped. With prefix "1", "1042" becomes "00042".
  if (p_.manterNumeracao && SoDigitos(codigoPrimavera)) {
    QString c = codigoPrimavera;
    if (!p_.prefixo.isEmpty() && c.startsWith(p_.prefixo)) c = c.mid(p_.prefixo.size());
    if (SoDigitos(c)) return Formatar(c);
  }
  // Otherwise the next number after the largest one: 314 gives "00315". With no numeric code yet,
  // clienteInicial is used.
  if (maiorNumero_ > 0) return Formatar(QString::number(maiorNumero_ + 1));
  return p_.clienteInicial;
}

// Called after each insert so the next ProximoCliente and GetCodCliente see the new client within
// the same run.
void Clientes::Registar(const QString& codigo, const QString& codigoPrimavera) {
  codigos_.insert(ChaveCodigo(codigo));
  if (SoDigitos(codigo) && codigo.size() < 19) maiorNumero_ = std::max(maiorNumero_, codigo.toLongLong());
  if (!campo_.isEmpty()) {
    const QString antigo = ChaveCodigo(CodigoAntigo(codigoPrimavera));
    if (!porCodigoAntigo_.contains(antigo)) porCodigoAntigo_.insert(antigo, codigo);
  }
}

void ImportarClientes(Ligacao& produto, Ligacao& primavera, Clientes& clientes, Interacao& interacao,
                      const ParametrosImportacaoPrimavera& p, ResultadoImportacaoPrimavera& r) {
  // The total is read only to fill the progress line.
  const qint64 total = ObterTotal(primavera, QStringLiteral("count(*)"), QStringLiteral("clientes")).toLongLong();
  QSqlQuery q = Executar(primavera, QStringLiteral("select * from clientes order by cliente"));
  Leitor l(q, QStringLiteral("clientes"));
  while (l.next()) {
    // Cancellation is checked before each row. Rows already written stay written.
    if (interacao.Cancelado()) {
      r.cancelado = true;
      return;
    }
    const QString pri = l.Texto(QStringLiteral("Cliente"));
    // With no field to remember old codes, no client can be matched, so every row is inserted as
    // new.
    QString codigo = clientes.Campo().isEmpty() ? QString() : clientes.GetCodCliente(pri);
    const bool novo = codigo.isEmpty();
    if (novo) {
      codigo = clientes.ProximoCliente(pri);
      // A computed code that already exists stops the whole import rather than overwriting another
      // client.
      if (clientes.ExisteCodigo(codigo))
        throw ErroTabrivo(QStringLiteral("O cliente %1 da PRIMAVERA ficaria com o código %2, que já existe na base "
                                         "de dados.")
                              .arg(pri, codigo));
    }
    clsQuery c;
    c.tabela(QStringLiteral("clientes"));
    c.AddChave(QStringLiteral("CodCliente"), codigo, 3);
    c.Add(QStringLiteral("CodCliente"), codigo, 3);
    c.Add(QStringLiteral("Nome"), l(QStringLiteral("Nome")), 3);
    c.Add(QStringLiteral("Morada"), l(QStringLiteral("fac_Mor")), 3);
    c.Add(QStringLiteral("Localidade"), l(QStringLiteral("fAC_Local")), 3);
    c.Add(QStringLiteral("CodPostal"),
          l.Texto(QStringLiteral("fac_cp")) + QStringLiteral(" - ") + l.Texto(QStringLiteral("FAC_CPLOC")), 3);
    c.Add(QStringLiteral("Telefone"), l(QStringLiteral("FAC_TEL")), 3);
    c.Add(QStringLiteral("Telemovel"), l(QStringLiteral("TeleFONE2")), 3);
    c.Add(QStringLiteral("Email"), l(QStringLiteral("EnderecoWeb")), 3);
    c.Add(QStringLiteral("ncONTRIBUINTE"), l(QStringLiteral("nUMCONTRIB")), 3);
    c.Add(QStringLiteral("Historico"), false, 7);
    // Stores the PRIMAVERA code in the chosen field, so a later import maps this row back to the
    // same client and updates it.
    if (!p.campoClientes.isEmpty()) c.Add(p.campoClientes, CodigoAntigo(pri), 3);
    // Update for a matched client, Insert for a new one, both keyed by CodCliente.
    const ComandoLigado comando = novo ? c.Insert() : c.Update();
    Executar(produto, comando.sql, comando.valores);
    // Registered only after Executar returns, so a failed insert leaves the numbering as it was.
    if (novo) clientes.Registar(codigo, pri);
    ++r.clientes;
    interacao.Progresso(QStringLiteral("Clientes: %1 de %2").arg(r.clientes).arg(total), r.clientes, total);
  }
}

}  // namespace interno

}  // namespace tabrivo::primavera
