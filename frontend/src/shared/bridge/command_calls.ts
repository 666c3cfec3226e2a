import { isDesktopShell, requireShellApi, shellApi, wireArgs } from './shell_api';

export const NOT_IN_DESKTOP_TEXT = '当前不在客户端环境';

export type IfDesktopAnswer<T> = { available: true; result: T } | { available: false };

// The message of a rejected command: the text itself, an error's message,
// else the JSON form of what was rejected.
export function rejectionText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  try {
    return JSON.stringify(reason) ?? String(reason);
  } catch {
    return String(reason);
  }
}

async function callShell<T>(command: string, args: Record<string, unknown>): Promise<T> {
  const api = requireShellApi();
  try {
    return (await api.invoke(command, wireArgs(args))) as T;
  } catch (reason) {
    throw new Error(rejectionText(reason));
  }
}

// The command's answer inside the shell; null outside it and on any failure,
// so the caller takes its fallback.
export async function invokeLocalOnly<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T | null> {
  if (!isDesktopShell()) return null;
  try {
    return await callShell<T>(command, args);
  } catch {
    return null;
  }
}

// For commands without a web path: throws outside the shell and passes the
// command's error text on.
export async function invokeLocalRequired<T = unknown>(
  command: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  if (!isDesktopShell()) throw new Error(NOT_IN_DESKTOP_TEXT);
  return callShell<T>(command, args);
}

// Inside the shell a failing command throws instead of falling back to the web path.
export async function invokeIfDesktop<T = unknown>(
  command: string,
  args: Record<string, unknown>,
): Promise<IfDesktopAnswer<T>> {
  if (!isDesktopShell()) return { available: false };
  return { available: true, result: await callShell<T>(command, args) };
}

export async function isDesktopRuntime(): Promise<boolean> {
  return isDesktopShell() && shellApi() !== null;
}
