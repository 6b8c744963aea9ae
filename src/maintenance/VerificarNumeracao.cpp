// The numbering recorded in configescritorio against the codes in use.
#include <QRegularExpression>
#include <QSqlQuery>

#include "maintenance/VerificarInterno.h"

namespace tabrivo::verificar {

namespace {

// The recorded numbering: whether the new one is in use and its widths.
struct Numeracao {
  bool nova = false;
  int digitosCliente = 0;
  int digitosProcesso = 0;
};

bool LerNumeracao(Verificacao& v, Numeracao& n) {
  const QString tabela = QStringLiteral("configescritorio");
  if (!v.tabelas.contains(tabela) || !v.TemColuna(tabela, QStringLiteral("TipoNumeracao"))) return false;
  const bool comDigitos = v.TemColuna(tabela, QStringLiteral("DigitosCodCliente")) &&
                          v.TemColuna(tabela, QStringLiteral("DigitosCodProcesso"));
  QSqlQuery q = Executar(v.l, comDigitos ? QStringLiteral("select TipoNumeracao, DigitosCodCliente, DigitosCodProcesso "
                                                          "from configescritorio order by ID limit 1")
                                         : QStringLiteral("select TipoNumeracao, 0, 0 from configescritorio limit 1"));
  if (!q.next()) return false;
  n.nova = q.value(0).toInt() == 1;
  n.digitosCliente = q.value(1).toInt();
  n.digitosProcesso = q.value(2).toInt();
  return true;
}

// A sequence of `digitos` digits, or a wider one that the counter outgrew (no leading zero).
QString Sequencia(int digitos) {
  if (digitos <= 0) return QStringLiteral("[0-9]+");
  return QStringLiteral("(?:[0-9]{%1}|[1-9][0-9]{%1,})").arg(digitos);
}

}  // namespace

void VerificarNumeracao(Verificacao& v) {
  Numeracao n;
  if (!LerNumeracao(v, n)) return;
  const QString local = QStringLiteral("configescritorio");
  QString cliente, processo, descricao;
  if (n.nova) {
    cliente = QStringLiteral("^") + Sequencia(n.digitosCliente) + QStringLiteral("$");
    // The client's code, ".", the sequence, and perhaps a suffix that begins with no digit.
    processo = QStringLiteral("^") + Sequencia(n.digitosProcesso) + QStringLiteral("(?:[^0-9].*)?$");
    descricao = QStringLiteral("numeração nova com %1 dígitos no cliente e %2 no processo")
                    .arg(n.digitosCliente)
                    .arg(n.digitosProcesso);
  } else {
    // C or S, the year in four characters; a process begins with its year in four characters.
    cliente = QStringLiteral("^[CcSs]([0-9]{4}|[0-9]{2}  )");
    processo = QStringLiteral("^([0-9]{4}|[0-9]{2}  )([^0-9]|$)");
    descricao = QStringLiteral("numeração antiga (clientes C ou S e o ano, processos com o ano)");
  }
  const QRegularExpression reCliente(cliente, QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpression reProcesso(processo, QRegularExpression::DotMatchesEverythingOption);

  qint64 clientesFora = 0;
  QString exemploCliente;
  // Trailing blanks do not count, as the database compares codes.
  auto semEspacos = [](QString c) {
    while (c.endsWith(QLatin1Char(' '))) c.chop(1);
    return c;
  };
  for (const QString& c : v.clientes)
    if (!reCliente.match(semEspacos(c)).hasMatch() && clientesFora++ == 0) exemploCliente = c;
  qint64 processosFora = 0;
  QString exemploProcesso;
  for (const auto& [codigo, dono] : v.processos) {
    QString resto = semEspacos(codigo);
    if (n.nova) {
      // In the new numbering a process code begins with its client's code and ".".
      const QString prefixo = semEspacos(dono) + QLatin1Char('.');
      resto = resto.startsWith(prefixo) && !dono.isEmpty() ? resto.mid(prefixo.size()) : QString();
    }
    if (!reProcesso.match(resto).hasMatch() && processosFora++ == 0) exemploProcesso = codigo;
  }
  if (clientesFora > 0)
    v.Juntar(TipoAchado::NumeracaoConfigurada, local + QStringLiteral(" / clientes"), exemploCliente, clientesFora,
             QStringLiteral("%1 clientes fora da %2 registada (primeiro: %3)").arg(clientesFora).arg(descricao, exemploCliente));
  if (processosFora > 0)
    v.Juntar(TipoAchado::NumeracaoConfigurada, local + QStringLiteral(" / processos"), exemploProcesso, processosFora,
             QStringLiteral("%1 processos fora da %2 registada (primeiro: %3)")
                 .arg(processosFora)
                 .arg(descricao, exemploProcesso));
}

}  // namespace tabrivo::verificar
