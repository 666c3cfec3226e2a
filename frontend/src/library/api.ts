import { isDesktopShell, requireShellApi, wireArgs } from '../app/bridge/shell_api';

// A store command's answer, or null outside the shell and on any failure
// (which only shows as a console warning).
export async function invokeSqlite<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T | null> {
  if (typeof window === 'undefined' || !isDesktopShell()) return null;
  try {
    const api = requireShellApi();
    const answer = args === undefined ? await api.invoke(command) : await api.invoke(command, wireArgs(args));
    return (answer ?? null) as T | null;
  } catch (error) {
    console.warn(`SQLite command failed: ${command}`, error);
    return null;
  }
}
