import { vi } from 'vitest';

export type CommandHandler = (command: string, args?: Record<string, unknown>) => unknown;

// Installs the shell's injected API with an invoke backed by the handler; a
// thrown value becomes the command's rejection.
export function installFakeShell(handler: CommandHandler) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => handler(command, args));
  window.__TESS__ = {
    invoke,
    convertFileSrc: (path: string) => `asset://localhost/${encodeURIComponent(path)}`,
  };
  return invoke;
}

export function removeFakeShell() {
  delete window.__TESS__;
}
