import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// A folder with a `curl` that records its arguments instead of sending
// anything, for running filled publish commands in a real shell.
export class StubCurl {
  readonly folder = mkdtempSync(join(tmpdir(), 'tess-stub-curl-'));
  // A file that hostile content tries to create.
  readonly marker = join(this.folder, 'marker');
  private readonly argsFile = join(this.folder, 'args');

  constructor() {
    const curl = join(this.folder, 'curl');
    writeFileSync(curl, '#!/bin/sh\nfor arg in "$@"; do printf \'%s\\0\' "$arg"; done > "$STUB_CURL_ARGS"\n');
    chmodSync(curl, 0o755);
  }

  // Runs the command with `shell -c`; answers the arguments curl got, or
  // null when it never ran.
  run(shell: 'bash' | 'sh', command: string): string[] | null {
    rmSync(this.argsFile, { force: true });
    spawnSync(shell, ['-c', command], {
      cwd: this.folder,
      env: { PATH: `${this.folder}:/usr/bin:/bin`, STUB_CURL_ARGS: this.argsFile },
      stdio: 'ignore',
      timeout: 20_000,
    });
    if (!existsSync(this.argsFile)) return null;
    return readFileSync(this.argsFile, 'utf8').split('\0').slice(0, -1);
  }

  markerExists(): boolean {
    return existsSync(this.marker);
  }

  remove(): void {
    rmSync(this.folder, { recursive: true, force: true });
  }
}
