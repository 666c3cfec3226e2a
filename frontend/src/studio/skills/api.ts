import { invokeIfDesktop, invokeLocalOnly, type IfDesktopAnswer } from '../../shared/bridge/command_calls';
import type { SkillExecuteRequest } from '../../shared/bridge/commands/studio';

// The skill command inside the shell; outside it the client goes to the
// gateway itself.
export function executeSkillInShell(request: SkillExecuteRequest): Promise<IfDesktopAnswer<unknown>> {
  return invokeIfDesktop('execute_skill', { request });
}

// The gateway base the shell is configured with; null outside the shell.
export function configuredGatewayBase(): Promise<string | null> {
  return invokeLocalOnly('get_gateway_base', {});
}

// The gateway's skill endpoint at `base`, called by the page itself. The
// body carries the credential: a redirect would hand it to wherever the
// answer points, so none is followed.
export function postSkillToGateway(base: string, request: SkillExecuteRequest, signal: AbortSignal): Promise<Response> {
  return fetch(`${base}/api/skills/execute`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(request),
    signal,
    redirect: 'error',
  });
}
