#include "foundation/modIni.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <exception>

#include "foundation/Interacao.h"
#include "foundation/Windows1252.h"

namespace tabrivo {

namespace {

// The profile-string service reads into a buffer of 500 characters, one of them the
// terminating NUL.
constexpr int kTamanhoMaximoValor = 499;

QStringList LerLinhas(const QString& ficheiro, bool* existe = nullptr) {
  QFile f(ficheiro);
  if (existe) *existe = f.exists();
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QString texto = DeWindows1252(f.readAll());
  QStringList linhas = texto.split(QLatin1Char('\n'));
  for (QString& l : linhas)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!linhas.isEmpty() && linhas.last().isEmpty()) linhas.removeLast();
  return linhas;
}

// The name of a section header line ("[BD]" gives "BD"), or a null text.
QString NomeSeccao(const QString& linha) {
  const QString t = linha.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return QString();
  const qsizetype fim = t.indexOf(QLatin1Char(']'));
  if (fim < 0) return QString();
  return t.mid(1, fim - 1).trimmed();
}

bool LinhaChave(const QString& linha, QString& chave, QString& valor) {
  const qsizetype igual = linha.indexOf(QLatin1Char('='));
  if (igual < 0) return false;
  chave = linha.left(igual).trimmed();
  valor = linha.mid(igual + 1).trimmed();
  return !chave.isEmpty();
}

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Surrounding quotes of a value are not part of it, as with the profile-string service.
QString SemAspas(const QString& v) {
  if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
      v.back() == v.front())
    return v.mid(1, v.size() - 2);
  return v;
}

bool Gravar(const QString& ficheiro, const QStringList& linhas) {
  QSaveFile f(ficheiro);
  if (!f.open(QIODevice::WriteOnly)) return false;
  QByteArray dados;
  for (const QString& l : linhas) {
    dados += ParaWindows1252(l);
    dados += "\r\n";
  }
  if (f.write(dados) != dados.size()) {
    f.cancelWriting();
    return false;
  }
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  return f.commit();
}

}  // namespace

bool LerIni(const QString& ficheiro, const QString& seccao, const QString& chave, QString& valor) {
  try {
    const QStringList linhas = LerLinhas(ficheiro);
    const QString s = seccao.trimmed(), k = chave.trimmed();
    bool dentro = false;
    for (const QString& linha : linhas) {
      const QString nome = NomeSeccao(linha);
      if (!nome.isNull()) {
        // The first section of that name is the one read.
        if (dentro) return false;
        dentro = Igual(nome, s);
        continue;
      }
      if (!dentro) continue;
      QString c, v;
      if (!LinhaChave(linha, c, v) || !Igual(c, k)) continue;
      v = SemAspas(v).left(kTamanhoMaximoValor);
      if (v.isEmpty()) return false;
      valor = v;
      return true;
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool EscreverIni(const QString& ficheiro, const QString& seccao, const QString& chave, const QString& valor,
                 Interacao* aviso) {
  try {
    QStringList linhas = LerLinhas(ficheiro);
    const QString s = seccao.trimmed(), k = chave.trimmed();
    const QString nova = k + QLatin1Char('=') + valor;

    qsizetype inicio = -1;  // line of the section header
    qsizetype ultima = -1;  // last non-blank line of the section
    bool escrito = false;
    for (qsizetype i = 0; i < linhas.size() && !escrito; ++i) {
      const QString nome = NomeSeccao(linhas[i]);
      if (!nome.isNull()) {
        if (inicio >= 0) break;
        if (Igual(nome, s)) inicio = ultima = i;
        continue;
      }
      if (inicio < 0) continue;
      if (!linhas[i].trimmed().isEmpty()) ultima = i;
      QString c, v;
      if (LinhaChave(linhas[i], c, v) && Igual(c, k)) {
        linhas[i] = nova;
        escrito = true;
      }
    }
    if (!escrito) {
      if (inicio >= 0) {
        linhas.insert(ultima + 1, nova);
      } else {
        if (!linhas.isEmpty() && !linhas.last().trimmed().isEmpty()) linhas.append(QString());
        linhas.append(QLatin1Char('[') + s + QLatin1Char(']'));
        linhas.append(nova);
      }
    }

    if (!Gravar(ficheiro, linhas)) {
      const QString texto = QStringLiteral("Ficheiro ") + ficheiro +
                            QStringLiteral(" não existe ou inválido") + QChar(10) +
                            QStringLiteral("Actualização abortada") + QChar(10) +
                            QStringLiteral("Entrada: [") + s + QStringLiteral("] ") + k;
      if (aviso)
        aviso->Mensagem(texto, QStringLiteral("AVISO"), Icone::Aviso);
      else
        qWarning().noquote() << texto;
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tabrivo
