#include <QHash>
#include <QSqlQuery>

#include "foundation/ErroTabrivo.h"
#include "maintenance/JuntarClientesInterno.h"
#include "maintenance/MoverPastaVerificada.h"

// The merged clients' folders. For each client of the mapping not yet done, its GERAL folder
// and the folders of its merged processes are copied from the origin's document tree into
// the intermediate folder, under the new client code and with the new process codes, and
// that folder is then moved whole into the target's document root. So the root never holds
// half a client: a stop leaves at most a partial copy in the intermediate folder, which the
// next run throws away and makes again. The origin's tree is only read; nothing else of it
// (other processes' folders, other clients) is copied.

namespace tabrivo::juntarclientes::interno {

bool Juncao::CopiarPastas() {
  struct Cliente {
    QString antigo, novo;
  };
  std::vector<Cliente> clientes;
  {
    QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select codcliente1, codcliente2 from ") +
                                            CitarNome(kMapaClientes) +
                                            QStringLiteral(" where Convertido = 0 order by codcliente1"));
    while (q.next()) clientes.push_back({Texto(q.value(0)), Texto(q.value(1))});
  }
  QHash<QString, QStringList> processos;  // origin client -> origin process, new process, ...
  {
    QSqlQuery q = tabrivo::Executar(l_, QStringLiteral("select codcliente1, codprocesso1, codprocesso2 from ") +
                                            CitarNome(kMapaProcessos) +
                                            QStringLiteral(" where Convertido = 0 order by codprocesso1"));
    while (q.next()) processos[Texto(q.value(0))] << Texto(q.value(1)) << Texto(q.value(2));
  }
  if (!clientes.empty()) {
    fs_.CriarPasta(p_.pastaTemporaria);
    fs_.CriarPasta(p_.raizDocumentos);
  }
  MarcasEmGrupo feitos(l_, kMapaClientes, QStringLiteral("Convertido = 1"), QStringLiteral("codcliente1"));
  MarcasEmGrupo feitosPro(l_, kMapaProcessos, QStringLiteral("Convertido = 1"), QStringLiteral("codcliente1"));
  auto gravar = [&] {
    feitosPro.Gravar();
    feitos.Gravar();
  };
  const qint64 total = static_cast<qint64>(clientes.size());
  qint64 n = 0;
  for (const Cliente& c : clientes) {
    if (i_.Cancelado()) {
      gravar();
      return false;
    }
    i_.Progresso(QStringLiteral("Pastas do cliente %1 (%2 de %3)").arg(c.novo).arg(n + 1).arg(total), n, total);
    ++n;
    Log(c.antigo + QStringLiteral(" => ") + c.novo);
    const QStringList& ps = processos.value(c.antigo);
    for (qsizetype k = 0; k + 1 < ps.size(); k += 2) Log(ps[k] + QStringLiteral(" => ") + ps[k + 1]);
    QString origem;
    try {
      origem = fs_.Entrada(p_.pastaDocumentos, c.antigo);
    } catch (const ErroTabrivo&) {
      origem.clear();  // a code that is no folder name has no folder
    }
    if (!origem.isEmpty() && fs_.ExistePasta(origem)) {
      const QString parcial = SistemaFicheiros::Juntar(p_.pastaTemporaria, c.novo);
      if (fs_.ExisteEntrada(parcial)) fs_.ApagarPastaSemSeguirLigacoes(parcial);  // a stopped run's copy
      auto copiar = [&](const QString& de, const QString& nome) {
        if (!fs_.ExistePasta(de)) return;
        const QString para = SistemaFicheiros::Juntar(parcial, nome);
        Log(QStringLiteral("Mudar pasta processo: d1:") + de + QStringLiteral(" d2:") + para);
        fs_.CriarPasta(parcial);
        fs_.CopiarPasta(de, para);
        r_.pastas.push_back({de, SistemaFicheiros::Juntar(SistemaFicheiros::Juntar(p_.raizDocumentos, c.novo), nome)});
      };
      copiar(fs_.Entrada(origem, QStringLiteral("GERAL")), QStringLiteral("GERAL"));
      for (qsizetype k = 0; k + 1 < ps.size(); k += 2) {
        QString pasta;
        try {
          pasta = fs_.Entrada(origem, ps[k]);
        } catch (const ErroTabrivo&) {
          continue;
        }
        copiar(pasta, ps[k + 1]);
      }
      const QString destino = SistemaFicheiros::Juntar(p_.raizDocumentos, c.novo);
      if (fs_.ExisteEntrada(parcial)) {
        Log(QStringLiteral("Mudar pasta cliente: d1:") + parcial + QStringLiteral(" d2:") + destino);
        separar::MoverPastaVerificada(parcial, destino);
      }
    }
    feitosPro.Marcar(c.antigo);
    feitos.Marcar(c.antigo);
  }
  gravar();
  return true;
}

}  // namespace tabrivo::juntarclientes::interno
