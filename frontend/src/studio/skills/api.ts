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
