/*
 * Reads the code digit counts for clients and processes from configescritorio. Each column comes
 * from the lowest-ID row with a positive value, so the two counts may come from different rows. A
 * missing table, column or row leaves DigitosCodigos' default.
 */
#include "maintenance/DigitosCodigos.h"

#include <QSqlQuery>

namespace tabrivo {

DigitosCodigos LerDigitosCodigos(Ligacao& ligacao) {
  DigitosCodigos d;
  const QString tabela = QStringLiteral("configescritorio");
  if (!ExisteTabela(ligacao, tabela)) return d;
  auto ler = [&](const QString& campo, int& destino) {
    if (!ExisteCampo(ligacao, tabela, campo)) return;
    QSqlQuery q = Executar(ligacao, QStringLiteral("select ") + CitarNome(campo) +
                                        QStringLiteral(" from configescritorio where ") + CitarNome(campo) +
                                        QStringLiteral(" > 0 order by ID limit 1"));
    if (q.next()) destino = q.value(0).toInt();
  };
  ler(QStringLiteral("DigitosCodCliente"), d.cliente);
  ler(QStringLiteral("DigitosCodProcesso"), d.processo);
  return d;
}

}  // namespace tabrivo
