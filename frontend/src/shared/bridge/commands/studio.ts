// The skill command of the creation studio.

export interface SkillExecuteRequest {
  appId?: string;
  accessKey: string;
  machineId: string;
  skillId: string;
  params: unknown;
  fileIds?: string[];
  model?: string;
}

export interface StudioCommands {
  // The gateway's answer as it was parsed.
  execute_skill: { args: { request: SkillExecuteRequest }; answer: unknown };
  // The project base the native skill calls go to.
  get_gateway_base: { args: Record<string, never>; answer: string };
}
