// Texts the shared parts show: the gateway credential. Chinese, the same keys in the same order as the English ones.
export const sharedZh = {
  gatewayKeyMissing: '请先在设置中填写 AI 网关密钥',
};
