"""The user's files at start-up, on the real binary: a damaged key is set aside and said on the
status line, sealed addresses stay as they were, and whatever was left open to other users is
closed (the folder and files of an older version written under umask 0)."""

import os
import stat
import unittest

from harness import Session

SEALED = "sbox1:" + "QUJD" * 20  # an address sealed under a key that is no longer there


def mode(path):
    return stat.S_IMODE(os.lstat(path).st_mode)


class UserFilesAtStartUp(unittest.TestCase):
    def test_a_damaged_key_is_set_aside_and_the_loose_files_closed(self):
        with Session(start=False) as s:
            folder = s.registry_path().parent
            lista = s.tmp / "lista.m3u"
            lista.write_text("#EXTM3U\n#EXTINF:-1,Canal\nhttp://127.0.0.1/1.ts\n", encoding="utf-8")
            registry = f"Local|{lista}\nXtream|{folder / 'cache' / 'xtream_1.m3u'}|{SEALED}\n"
            (folder / "cache").mkdir(parents=True)
            s.registry_path().write_text(registry, encoding="utf-8")
            (folder / "secret.key").write_bytes(b"curta")
            for path in (folder, folder / "cache"):
                os.chmod(path, 0o777)
            for path in (s.registry_path(), folder / "secret.key"):
                os.chmod(path, 0o666)

            s.start()
            st = s.wait_state(lambda st: st["items"] == 1, what="the first list loaded")
            self.assertTrue(st["status"].startswith(
                "⚠ A chave secret.key podia ser lida por outros usuários: agora só você pode lê-la (0600). "
                "3 arquivo(s) ou pasta(s) de orbe-app podiam ser lidos por outros usuários e agora são só seus. "
                "A chave secret.key estava danificada (tem 5 bytes em vez de 32): foi guardada como "
                "secret.key.danificada-1 e uma nova chave foi criada. Os endereços de 'Xtream' não puderam ser "
                "abertos com a chave atual e foram mantidos como estavam; adicione essas listas de novo para poder "
                "atualizá-las. | Carregados 1 itens"), st["status"])

            self.assertEqual((folder / "secret.key.danificada-1").read_bytes(), b"curta")
            self.assertEqual(len((folder / "secret.key").read_bytes()), 32)
            self.assertEqual(s.registry_path().read_text(encoding="utf-8"), registry)
            for path in (folder, folder / "cache"):
                self.assertEqual(mode(path), 0o700, path)
            for path in (s.registry_path(), folder / "secret.key", folder / "secret.key.danificada-1"):
                self.assertEqual(mode(path), 0o600, path)


if __name__ == "__main__":
    unittest.main()
